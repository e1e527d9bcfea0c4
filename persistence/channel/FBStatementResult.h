#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>
#include <platform/dbclient/client/FBMetaData.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace dbclient {
class FBDatabaseConnection;
} // namespace dbclient

namespace keelstone {

// The server's (or the channel's) refusal of a statement: the statement as the log may
// show it, the server's SQLSTATE (empty when the client or the channel refused it
// themselves) and the messages that report it, one a line in text().
struct KEELSTONE_EXPORT FBRefusal
{
    QString statement;
    QString sqlState;
    QStringList messages;

    [[nodiscard]] QString text() const { return messages.join(u'\n'); }
};

// The rows a statement left on its connection, handed out in batches. The fetch ends when
// the cursor goes (or close() is called), unless release() left it open for whoever holds
// the fetch handle of the statement's answer.
class KEELSTONE_EXPORT FBRowCursor
{
public:
    FBRowCursor() = default;
    // The rows under the fetch handle; `firstBatch` is a batch fetched with the statement.
    FBRowCursor(core::Ref<dbclient::FBDatabaseConnection> connection, int handle,
                core::Id firstBatch);
    ~FBRowCursor();
    FBRowCursor(FBRowCursor &&other) noexcept;
    FBRowCursor &operator=(FBRowCursor &&other) noexcept;
    FBRowCursor(const FBRowCursor &) = delete;
    FBRowCursor &operator=(const FBRowCursor &) = delete;

    // The next batch of at most rowCount rows, each an array of column values; nil when
    // none is left. A statement that left no rows has none.
    core::Ref<core::Array> nextBatch(int rowCount = 1000);
    // The batch fetched with the statement, as the connection handed it out (nil when
    // there is none); the cursor hands it out no more.
    core::Id takeFirstBatch();
    void close();
    void release();

private:
    core::Ref<dbclient::FBDatabaseConnection> _connection;
    int _handle = 0;
    core::Id _firstBatch;
};

// What a statement run through a channel answered: the client's answer, and either the
// rows (a cursor over the connection's result; a statement that left none has an empty
// one) or the refusal.
class KEELSTONE_EXPORT FBStatementResult
{
public:
    static FBStatementResult accepted(core::Ref<dbclient::FBMetaData> meta, FBRowCursor rows);
    static FBStatementResult refused(core::Ref<dbclient::FBMetaData> meta, FBRefusal refusal);

    [[nodiscard]] bool isAccepted() const { return !_refusal; }
    explicit operator bool() const { return isAccepted(); }
    // The client's answer: the fetch handle, an EXTRACT's text, the rows touched.
    [[nodiscard]] const core::Ref<dbclient::FBMetaData> &meta() const { return _meta; }
    // Only of a refused statement.
    [[nodiscard]] const FBRefusal &refusal() const { return *_refusal; }
    // Only of an accepted statement.
    [[nodiscard]] FBRowCursor &rows() { return _rows; }

private:
    FBStatementResult() = default;

    core::Ref<dbclient::FBMetaData> _meta;
    FBRowCursor _rows;
    std::optional<FBRefusal> _refusal;
};

} // namespace keelstone
