#pragma once

#include <persistence/KeelstoneExport.h>

#include <persistence/channel/FBTransactionMode.h>

#include <QString>

#include <optional>

namespace keelstone {

// What a statement does to the channel's transaction.
enum class FBStatementKind
{
    // Sent to the server; an accepted one leaves a transaction open.
    Sql,
    // End the open transaction through the connection; nothing is sent as text.
    Commit,
    Rollback,
    // Sets the mode of the transactions begun from now on; opens none.
    TransactionMode,
};

// One statement for a database channel: its kind, the SQL text of a statement sent to the
// server, and the mode of a transaction-mode statement. The library makes its statements
// from values; only a text that comes from outside as text is read for its kind.
class KEELSTONE_EXPORT FBStatement
{
public:
    static FBStatement sql(const QString &text) { return {FBStatementKind::Sql, text}; }
    static FBStatement commit() { return {FBStatementKind::Commit, QStringLiteral("COMMIT")}; }
    static FBStatement rollback()
    {
        return {FBStatementKind::Rollback, QStringLiteral("ROLLBACK")};
    }
    static FBStatement transactionMode(FBTransactionMode mode);
    // A statement text as a caller wrote it. A text whose first 20 characters, upper-cased,
    // begin with COMMIT or ROLLBACK (no blank before it) commits or rolls back; one that
    // begins with SET TRANSACTION is a transaction-mode statement that the server reads
    // (it has no mode value); any other text is sent as it is.
    static FBStatement fromText(const QString &text);

    [[nodiscard]] FBStatementKind kind() const { return _kind; }
    // The SQL text: what is sent, and what the statement log shows (a commit or rollback
    // shows its word).
    [[nodiscard]] const QString &text() const { return _text; }
    // The mode of a transaction-mode statement made from a value.
    [[nodiscard]] const std::optional<FBTransactionMode> &mode() const { return _mode; }

private:
    FBStatement(FBStatementKind kind, QString text,
                std::optional<FBTransactionMode> mode = std::nullopt)
        : _kind(kind), _text(std::move(text)), _mode(mode)
    {
    }

    FBStatementKind _kind;
    QString _text;
    std::optional<FBTransactionMode> _mode;
};

} // namespace keelstone
