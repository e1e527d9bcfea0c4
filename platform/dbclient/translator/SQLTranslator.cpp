/*
 * Turns FrontBase statement text into steps for the server, or refuses it with an error.
 * translate() first notes whether the text bears a password, then cuts it into tokens and these
 * into pieces, and runs one StatementTranslator over each piece; run() picks the method by the
 * leading words, and the pieces share one SQLTranslation. splitStatements() stands apart from that
 * path: it scans raw characters, for a caller that gets its text bit by bit and must know where a
 * statement ends.
 */
#include "SQLTranslator.h"

#include "SQLTranslator_p.h"

#include <QCryptographicHash>

#include <algorithm>

namespace dbclient {

namespace detail {

// Shows at most 40 characters of the text, with its white space collapsed; of a secret text it
// shows nothing.
core::Result<SQLTranslation> unsupported(const QString &text, bool secret)
{
    if (secret)
        return core::fail(QStringLiteral("Unsupported FrontBase statement"));
    return core::fail(
        QStringLiteral("Unsupported FrontBase statement: %1").arg(text.simplified().left(40)));
}

SQLStep sqlStep(QString sql, bool ddl)
{
    // `discardRows` must be worked out before `sql` is moved into the step, as the move may leave
    // it empty. A call of next_unique keeps its rows.
    SQLStep s;
    // Statements carried out by the server kit's functions answer no rows.
    s.discardRows = sql.startsWith(QLatin1String("SELECT \"_FB\".")) &&
                    !sql.startsWith(QLatin1String("SELECT \"_FB\".next_unique("));
    s.sql = std::move(sql);
    s.ddl = ddl;
    return s;
}

core::Result<void> StatementTranslator::run()
{
    Cursor &c = _c;
    const Token *first = c.peek();
    if (!first || first->kind != Token::Word)
        return fail();
    if (first->isWord("SELECT")) {
        if (c.words({"SELECT", "UNIQUE", "FROM"}))
            return selectUnique();
        return generic(false);
    }
    if (first->isWord("INSERT") || first->isWord("DELETE") || first->isWord("VALUES"))
        return generic(false);
    if (first->isWord("UPDATE")) {
        // A second cursor looks ahead, so `_c` still stands at UPDATE for the method chosen below.
        Cursor look(_t);
        look.word("UPDATE");
        if (!look.qualifiedName() || !look.word("SET"))
            return fail();
        // The row's privileges, owner and group live in hidden columns.
        if (look.peek() &&
            (look.peek()->isWord("PRIVILEGES") || look.peek()->isWord("USER") ||
             look.peek()->isWord("GROUP")) &&
            look.peek(1) && !look.peek(1)->isPunct("="))
            return rowStatement();
        // A column may bear one of these names: `SET USER = 1` has "=" after the word and is a
        // plain update.
        return generic(false);
    }
    if (first->isWord("COMMIT") || first->isWord("ROLLBACK"))
        return endTransaction();
    if (first->isWord("SET"))
        return set();
    if (first->isWord("CREATE"))
        return create();
    if (first->isWord("ALTER"))
        return alter();
    if (first->isWord("DROP"))
        return drop();
    if (first->isWord("GRANT"))
        return grant();
    if (first->isWord("EXTRACT"))
        return extract();
    return fail();
}

// The most exact reason wins: the caller's, then a name error noted by the cursor, then the
// general text.
core::Result<void> StatementTranslator::fail(const QString &why)
{
    if (!why.isEmpty())
        return core::fail(why);
    if (!_c.nameError.isEmpty())
        return core::fail(_c.nameError);
    auto u = unsupported(pieceText(_t), _r.secret);
    return core::fail(u.error());
}

// The name goes in as a literal that the server itself looks up, so a missing table fails there
// and not here.
QString StatementTranslator::regclass(const QStringList &name)
{
    return SQLTranslator::quoteLiteral(joinName(name)) + QStringLiteral("::regclass");
}

core::Result<void> StatementTranslator::set()
{
    Cursor &c = _c;
    c.word("SET");
    if (c.word("TRANSACTION"))
        return setTransaction();
    if (c.words({"UNIQUE", "FOR"}))
        return setUnique();
    if (c.words({"DEFAULT", "SCHEMA"}))
        return setDefaultSchema();
    if (c.words({"SESSION", "AUTHORIZATION"}))
        return setSessionAuthorization();
    return fail();
}

core::Result<void> StatementTranslator::create()
{
    Cursor &c = _c;
    c.word("CREATE");
    if (c.word("TABLE"))
        return createTable();
    if (c.word("VIEW"))
        return createView();
    if (c.word("USER"))
        return createUser();
    if (c.word("GROUP"))
        return createGroup();
    if (c.word("SCHEMA"))
        return createSchema();
    return fail();
}

core::Result<void> StatementTranslator::alter()
{
    Cursor &c = _c;
    c.word("ALTER");
    if (c.word("COLUMN"))
        return alterColumn();
    if (c.word("USER"))
        return alterUser();
    if (c.word("GROUP"))
        return alterGroup();
    if (!c.word("TABLE"))
        return fail();
    return alterTable();
}

core::Result<void> StatementTranslator::drop()
{
    Cursor &c = _c;
    c.word("DROP");
    if (c.word("USER") || c.word("GROUP"))
        return dropUserOrGroup();
    if (c.word("TABLE") || c.word("VIEW") || c.word("SCHEMA"))
        return dropObject();
    return fail();
}

} // namespace detail

using namespace detail;

QString SQLTranslator::quoteIdentifier(const QString &name)
{
    QString up = name.toUpper();
    up.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + up + QLatin1Char('"');
}

QString SQLTranslator::quoteLiteral(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString SQLTranslator::shortenName(const QString &name)
{
    QString up = name.toUpper();
    // Measured in UTF-8 bytes after upper-casing, which can lengthen a name. At most 54 bytes of
    // head, "_" and 8 hash digits make 63; the hash tells apart long names that share a head.
    if (up.toUtf8().size() <= 63)
        return up;
    QString hash = QString::fromLatin1(
        QCryptographicHash::hash(up.toUtf8(), QCryptographicHash::Sha1).toHex().left(8).toUpper());
    QString head = up;
    while (head.toUtf8().size() > 54)
        head.chop(1);
    return head + QLatin1Char('_') + hash;
}

bool SQLTranslator::isSecretText(const QString &text)
{
    // Collapsing white space lets SESSION and AUTHORIZATION match across a line break. The words
    // are looked for anywhere, so a column PASSWORD_HINT also makes a text secret; that hides more
    // than needed, never less.
    const QString s = text.simplified().toUpper();
    return s.contains(QLatin1String("SESSION AUTHORIZATION")) ||
           s.contains(QLatin1String("PASSWD")) || s.contains(QLatin1String("PASSWORD"));
}

namespace {

// The index after the block comment that starts at `from`, or -1 while it is open. Block
// comments nest, as the server reads them.
qsizetype blockCommentEnd(QStringView text, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i + 1 < text.size();) {
        const QStringView two = text.sliced(i, 2);
        if (two == QLatin1String("/*")) {
            ++depth;
            i += 2;
        } else if (two == QLatin1String("*/")) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return -1;
}

} // namespace

// `start` moves only past a ";" that ends a statement. Whichever break is taken, `rest` thus holds
// the open statement whole, and the caller can add text and call again.
SQLTranslator::Split SQLTranslator::splitStatements(QStringView text)
{
    Split out;
    qsizetype start = 0;
    int depth = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = quotedEnd(text, i);
            if (end < 0)
                break; // the literal goes on in text not read yet
            i = end;
            continue;
        }
        // A comment ends no statement: the piece that holds it is refused whole.
        if (c == QLatin1Char('-') && text.sliced(i).startsWith(QLatin1String("--"))) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                break; // the comment goes on in text not read yet
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('/') && text.sliced(i).startsWith(QLatin1String("/*"))) {
            const qsizetype end = blockCommentEnd(text, i);
            if (end < 0)
                break;
            i = end;
            continue;
        }
        // A ")" too many leaves the depth at 0; below 0, the next ";" would not end its statement.
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = std::max(0, depth - 1);
        else if (c == QLatin1Char(';') && depth == 0) {
            const QString statement = text.sliced(start, i + 1 - start).trimmed().toString();
            if (statement != QLatin1String(";"))
                out.statements << statement;
            start = i + 1;
        }
        ++i;
    }
    out.rest = text.sliced(start).toString();
    return out;
}

core::Result<SQLTranslation> SQLTranslator::translate(const QString &text,
                                                      const ColumnResolver &columns)
{
    SQLTranslation result;
    // Set before lexing, so that even a text that cannot be read is kept out of the error.
    result.secret = isSecretText(text);
    auto tokens = lex(text);
    if (!tokens) {
        if (result.secret)
            return core::fail(QStringLiteral("Unsupported FrontBase statement"));
        return core::fail(tokens.error());
    }
    // The first refusal ends the call with the error alone, so no step of a partly understood text
    // reaches the caller.
    for (Tokens &piece : splitTokens(tokens.value())) {
        if (columns)
            expandStars(piece, columns);
        StatementTranslator st(piece, result);
        auto ok = st.run();
        if (!ok)
            return core::fail(ok.error());
    }
    if (result.steps.empty())
        return core::fail(QStringLiteral("Empty statement"));
    return result;
}

} // namespace dbclient
