// The tokens of a FrontBase statement text: words, delimited identifiers, character and
// bit string literals, numbers and punctuation. Comments and NUL characters are refused.
#include "SQLTranslator_p.h"

#include <QRegularExpression>

#include <algorithm>

namespace dbclient::detail {

// The set is built at the first call and shared from then on. Its words are upper case, so look up
// a token by its upper(). Adding a word has an effect elsewhere: createView, for one, no longer
// takes that word for a table alias.
const QSet<QString> &keywords()
{
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char *w : {"SELECT",
                              "FROM",
                              "WHERE",
                              "AND",
                              "OR",
                              "NOT",
                              "IN",
                              "IS",
                              "NULL",
                              "LIKE",
                              "ESCAPE",
                              "AS",
                              "ORDER",
                              "BY",
                              "ASC",
                              "DESC",
                              "INSERT",
                              "INTO",
                              "VALUES",
                              "UPDATE",
                              "SET",
                              "DELETE",
                              "TRUE",
                              "FALSE",
                              "UNKNOWN",
                              "DATE",
                              "TIME",
                              "TIMESTAMP",
                              "INTERVAL",
                              "YEAR",
                              "MONTH",
                              "DAY",
                              "HOUR",
                              "MINUTE",
                              "SECOND",
                              "TO",
                              "WITH",
                              "ZONE",
                              "UPPER",
                              "LOWER",
                              "CONTAINS",
                              "DISTINCT",
                              "ALL",
                              "ANY",
                              "SOME",
                              "EXISTS",
                              "BETWEEN",
                              "CASE",
                              "WHEN",
                              "THEN",
                              "ELSE",
                              "END",
                              "JOIN",
                              "INNER",
                              "LEFT",
                              "RIGHT",
                              "OUTER",
                              "FULL",
                              "CROSS",
                              "ON",
                              "UNION",
                              "HAVING",
                              "GROUP",
                              "COUNT",
                              "MIN",
                              "MAX",
                              "SUM",
                              "AVG",
                              "COALESCE",
                              "CURRENT_SCHEMA",
                              "CURRENT_USER",
                              "CURRENT_DATE",
                              "CURRENT_TIME",
                              "CURRENT_TIMESTAMP",
                              "SESSION_USER",
                              "USER",
                              "UNIQUE",
                              "CASCADE",
                              "PRIMARY",
                              "FOREIGN",
                              "KEY",
                              "REFERENCES",
                              "CHECK",
                              "DEFERRABLE",
                              "INITIALLY",
                              "DEFERRED",
                              "IMMEDIATE",
                              "CONSTRAINT",
                              "ADD",
                              "DROP",
                              "COLUMN",
                              "TABLE",
                              "VIEW",
                              "SCHEMA",
                              "AUTHORIZATION",
                              "CHAR_LENGTH",
                              "CHARACTER_LENGTH",
                              "OCTET_LENGTH",
                              "POSITION",
                              "SUBSTRING",
                              "TRIM",
                              "ABS",
                              "ALTER",
                              "CREATE",
                              "GRANT",
                              "PUBLIC",
                              "USAGE"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}

// Tells whether a name is expected behind this token. Only bare words qualify; a delimited
// identifier that happens to read FROM has another kind and gives false. The comparison ignores
// case by way of upper().
bool introducesName(const Token &t)
{
    if (t.kind != Token::Word)
        return false;
    static const QSet<QString> w = {QStringLiteral("FROM"),   QStringLiteral("INTO"),
                                    QStringLiteral("UPDATE"), QStringLiteral("TABLE"),
                                    QStringLiteral("VIEW"),   QStringLiteral("AS"),
                                    QStringLiteral("ON"),     QStringLiteral("REFERENCES")};
    return w.contains(t.upper());
}

// s.at(i) must be the opening quote, single or double. The result is the position just behind the
// closing quote, or -1 when the text ends first. For 'it''s' from 0 the result is 7 and the
// content is it's. The content is appended to, not cleared, and may be null when only the end is
// wanted; after -1 it can hold a partial text.
qsizetype quotedEnd(QStringView s, qsizetype i, QString *content)
{
    const QChar q = s.at(i);
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s.at(j) == q) {
            // A doubled quote stands for one quote character and does not close the literal.
            if (j + 1 < s.size() && s.at(j + 1) == q) {
                if (content)
                    content->append(q);
                j += 2;
                continue;
            }
            return j + 1;
        }
        if (content)
            content->append(s.at(j));
        ++j;
    }
    return -1;
}

// Goes through the text once from left to right. Each branch sets the kind and text of one token
// and moves i behind it; the first thing that fits no branch ends the run with an error and no
// tokens. The order of the branches matters where two of them could start with the same character.
core::Result<Tokens> lex(const QString &s)
{
    Tokens out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Remembers whitespace until the next token takes it over in t.space, which pieceText uses to
    // put the gaps back.
    bool space = false;
    auto bad = [&](const QString &what) { return core::fail(what); };
    // The server would see the text cut at a NUL.
    if (s.contains(QChar(0)))
        return bad(QStringLiteral("Statement text holds a NUL character"));
    while (i < n) {
        QChar c = s.at(i);
        if (c.isSpace()) {
            space = true;
            ++i;
            continue;
        }
        Token t;
        t.space = space;
        space = false;
        // Tested at the start of a token only, so two dashes inside a quoted literal are plain
        // content. Outside quotes, 1--1 is refused too and has to be written with a space.
        if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-'))
            return bad(QStringLiteral("Comments are not accepted in statements"));
        if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*'))
            return bad(QStringLiteral("Comments are not accepted in statements"));
        // Must come before the word branch, which would otherwise read the X as a word and the
        // digits as a character literal.
        if ((c == QLatin1Char('X') || c == QLatin1Char('x')) && i + 1 < n &&
            s.at(i + 1) == QLatin1Char('\'')) {
            qsizetype j = i + 2;
            QString digits;
            // A bit string has no doubled quotes; the first quote ends it.
            while (j < n && s.at(j) != QLatin1Char('\''))
                digits.append(s.at(j++));
            if (j >= n)
                return bad(QStringLiteral("Unterminated bit string literal"));
            // Checked by hand: a repeated group in a pattern gives up on the literals of
            // large values (a file of 64 KB is 128 K digits).
            const bool hex =
                digits.size() % 2 == 0 && std::all_of(digits.cbegin(), digits.cend(), [](QChar d) {
                    return (d >= u'0' && d <= u'9') || (d >= u'A' && d <= u'F') ||
                           (d >= u'a' && d <= u'f');
                });
            if (!hex)
                return bad(QStringLiteral("Invalid bit string literal X'%1'").arg(digits.left(40)));
            t.kind = Token::Hex;
            // One spelling for equal values: X'0aFF' is stored as 0AFF.
            t.text = digits.toUpper();
            i = j + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString content;
            const qsizetype j = quotedEnd(s, i, &content);
            if (j < 0)
                return bad(c == QLatin1Char('\'')
                               ? QStringLiteral("Unterminated character literal")
                               : QStringLiteral("Unterminated delimited identifier"));
            // The text is stored without its quotes and with doubled quotes reduced to one, so it
            // has to be quoted again before it goes into a statement.
            t.kind = c == QLatin1Char('\'') ? Token::String : Token::Ident;
            t.text = content;
            // A point starts a number only when a digit follows, so .5 is one token and the point
            // in "T"."C" is punctuation. A sign is not part of the number: -5 gives two tokens.
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
            // The exponent is taken only when at least one digit follows: 1E5 and 1E-5 are single
            // tokens, while 12EUR is split into the number 12 and the word EUR.
            if (j < n && (s.at(j) == QLatin1Char('E') || s.at(j) == QLatin1Char('e'))) {
                qsizetype k = j + 1;
                if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && s.at(k).isDigit()) {
                    j = k;
                    while (j < n && s.at(j).isDigit())
                        ++j;
                }
            }
            t.kind = Token::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // Digits and $ are allowed from the second character on. The spelling is kept as
            // written, and the kind Word sets it apart from a delimited identifier.
            qsizetype j = i;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_') ||
                             s.at(j) == QLatin1Char('$')))
                ++j;
            t.kind = Token::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            // The pairs are tried before the single characters; otherwise <= would arrive as two
            // tokens.
            static const QStringList two = {QStringLiteral("<="), QStringLiteral(">="),
                                            QStringLiteral("<>"), QStringLiteral("!="),
                                            QStringLiteral("||")};
            QString p2 = s.mid(i, 2);
            if (two.contains(p2)) {
                // Both spellings of "not equal" become <>, so later code has one form to handle.
                t.text = p2 == QLatin1String("!=") ? QStringLiteral("<>") : p2;
                i += 2;
            } else if (QStringLiteral("(),.;+-*/=<>").contains(c)) {
                t.text = QString(c);
                ++i;
            } else {
                // Whatever is left, such as %, ? or a backslash, stops the statement here.
                return bad(QStringLiteral("Unexpected character '%1' in statement").arg(c));
            }
            t.kind = Token::Punct;
        }
        out.push_back(t);
    }
    return out;
}

// Cuts a token list into statements at the semicolons that stand outside brackets. The semicolons
// are dropped, and so are empty statements: A;;B; gives two. A semicolon inside brackets stays in
// its statement as an ordinary token.
std::vector<Tokens> splitTokens(const Tokens &all)
{
    std::vector<Tokens> out;
    Tokens cur;
    int depth = 0;
    for (const Token &t : all) {
        if (t.isPunct("("))
            ++depth;
        else if (t.isPunct(")"))
            --depth;
        // The depth can fall below zero on a surplus closing bracket; <= 0 still ends the
        // statement there, so the mistake does not run into the next one.
        if (t.isPunct(";") && depth <= 0) {
            if (!cur.empty())
                out.push_back(std::move(cur));
            // A moved-from vector has no defined content, so it is emptied before the next
            // statement is gathered.
            cur.clear();
            depth = 0;
            continue;
        }
        cur.push_back(t);
    }
    // The last statement needs no closing semicolon.
    if (!cur.empty())
        out.push_back(std::move(cur));
    return out;
}

QString foldIdentifier(const QString &name)
{
    return SQLTranslator::quoteIdentifier(name);
}

// Refuses what the server would quietly change: it cuts names at 63 bytes, so two long names could
// fall together. The length is measured on the upper-case form in UTF-8 and not in characters,
// because upper-casing can lengthen a name and letters can take several bytes: 32 times Ä is 64
// bytes and is refused.
core::Result<QString> checkedIdentifier(const QString &name)
{
    if (name.isEmpty())
        return core::fail(QStringLiteral("Empty delimited identifier"));
    if (name.toUpper().toUtf8().size() > 63)
        return core::fail(QStringLiteral("Name longer than 63 bytes: %1").arg(name.left(40)));
    return foldIdentifier(name);
}

QString renderString(const QString &content)
{
    return SQLTranslator::quoteLiteral(content);
}

// Writes tokens back as text in a uniform way. Any run of spaces or line breaks between two tokens
// becomes one space and leading space is dropped, so two statements that differ only in the width
// of their gaps give the same text. alterTable relies on this when it names a check by the digest
// of its text. Words keep their spelling, so a change of case does change the text.
QString pieceText(const Tokens &t)
{
    QString s;
    for (const Token &k : t) {
        if (!s.isEmpty() && k.space)
            s += QLatin1Char(' ');
        // Identifiers and literals need their quotes put back, since the lexer took them off;
        // words, numbers and punctuation are stored as written or already normalised.
        switch (k.kind) {
        case Token::Ident:
            s += QLatin1Char('"') + k.text + QLatin1Char('"');
            break;
        case Token::String:
            s += renderString(k.text);
            break;
        case Token::Hex:
            s += QStringLiteral("X'%1'").arg(k.text);
            break;
        default:
            s += k.text;
        }
    }
    return s;
}

} // namespace dbclient::detail
