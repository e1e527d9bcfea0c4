#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Object.h>

#include <QByteArray>
#include <QString>

namespace dbclient {

// A large object: the row value of a BLOB or CLOB column, and what writing one answers.
// It holds the whole value (fetched eagerly); `handle` is the text that stands for it in
// SQL, so an unread fetched handle written back renders its own literal.
class DBCLIENT_EXPORT FBBlobHandle final : public core::Object
{
    CORE_OBJECT(FBBlobHandle)
public:
    FBBlobHandle() = default;
    static core::Ref<FBBlobHandle> withData(QByteArray data);
    static core::Ref<FBBlobHandle> withText(QString text);

    [[nodiscard]] bool isText() const { return _isText; }
    [[nodiscard]] const QByteArray &data() const { return _data; }
    [[nodiscard]] const QString &text() const { return _text; }
    // X'<hex>' for data, the quoted text (quotes doubled) for text.
    [[nodiscard]] QString handle() const;

    bool isEqual(const core::Object *other) const override;
    size_t hash() const override;
    QString description() const override;

private:
    bool _isText = false;
    QByteArray _data;
    QString _text;
};

} // namespace dbclient
