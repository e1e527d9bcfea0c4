/*
 * Makes statements in two ways: from a mode, which yields a fixed SET TRANSACTION text and keeps
 * the mode value beside it, or from a caller's text, whose leading word picks the kind.
 */
#include "FBStatement.h"

namespace keelstone {

namespace {

// The statement of each mode, as the statement log shows it.
QString modeStatement(FBTransactionMode mode)
{
    switch (mode) {
    case FBReadOnlyTransaction:
        return QStringLiteral(
            "SET TRANSACTION READ ONLY, ISOLATION LEVEL READ COMMITTED, LOCKING OPTIMISTIC;");
    case FBOptimisticTransaction:
        return QStringLiteral(
            "SET TRANSACTION ISOLATION LEVEL READ COMMITTED, LOCKING OPTIMISTIC;");
    case FBPessimisticTransaction:
        return QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE, LOCKING PESSIMISTIC;");
    }
    // Only a value outside the three enumerators gets here; the statement text is then null.
    return {};
}

// The longest word looked for, SET TRANSACTION, has 15 characters, so 20 are enough and a long
// statement isn't upper-cased whole.
bool beginsWith(const QString &text, QLatin1String word)
{
    return text.left(20).toUpper().startsWith(word);
}

} // namespace

FBStatement FBStatement::transactionMode(FBTransactionMode mode)
{
    return {FBStatementKind::TransactionMode, modeStatement(mode), mode};
}

FBStatement FBStatement::fromText(const QString &text)
{
    if (beginsWith(text, QLatin1String("COMMIT")))
        return {FBStatementKind::Commit, text};
    if (beginsWith(text, QLatin1String("ROLLBACK")))
        return {FBStatementKind::Rollback, text};
    if (beginsWith(text, QLatin1String("SET TRANSACTION")))
        return {FBStatementKind::TransactionMode, text};
    return sql(text);
}

} // namespace keelstone
