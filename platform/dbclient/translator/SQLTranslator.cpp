#include "SQLTranslator.h"

#include <platform/dbclient/serverkit/ServerKit.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace dbclient {

namespace {

struct Token
{
    enum Kind
    {
        Word,
        Ident,
        String,
        Hex,
        Number,
        Punct
    };
    Kind kind = Word;
    QString text; // Word/Number/Punct: as written; Ident/String: content; Hex: digits
    bool space = false;
    [[nodiscard]] QString upper() const { return text.toUpper(); }
    [[nodiscard]] bool isWord(const char *w) const
    {
        return kind == Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    [[nodiscard]] bool isPunct(const char *p) const
    {
        return kind == Punct && text == QLatin1String(p);
    }
};

using Tokens = std::vector<Token>;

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

// Words after which a bare word always names something.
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

// The end of a literal or delimited identifier that starts at `i` (its quote character):
// the index after the closing quote, a doubled quote standing for one; -1 when the text
// ends first. The lexer and the statement splitter both read quotes by this rule.
qsizetype quotedEnd(QStringView s, qsizetype i, QString *content = nullptr)
{
    const QChar q = s.at(i);
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s.at(j) == q) {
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

core::Result<Tokens> lex(const QString &s)
{
    Tokens out;
    qsizetype i = 0;
    const qsizetype n = s.size();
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
        if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-'))
            return bad(QStringLiteral("Comments are not accepted in statements"));
        if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*'))
            return bad(QStringLiteral("Comments are not accepted in statements"));
        if ((c == QLatin1Char('X') || c == QLatin1Char('x')) && i + 1 < n &&
            s.at(i + 1) == QLatin1Char('\'')) {
            qsizetype j = i + 2;
            QString digits;
            while (j < n && s.at(j) != QLatin1Char('\''))
                digits.append(s.at(j++));
            if (j >= n)
                return bad(QStringLiteral("Unterminated bit string literal"));
            static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
            if (!hex.match(digits).hasMatch())
                return bad(QStringLiteral("Invalid bit string literal X'%1'").arg(digits.left(40)));
            t.kind = Token::Hex;
            t.text = digits.toUpper();
            i = j + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString content;
            const qsizetype j = quotedEnd(s, i, &content);
            if (j < 0)
                return bad(c == QLatin1Char('\'')
                               ? QStringLiteral("Unterminated character literal")
                               : QStringLiteral("Unterminated delimited identifier"));
            t.kind = c == QLatin1Char('\'') ? Token::String : Token::Ident;
            t.text = content;
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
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
            qsizetype j = i;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_') ||
                             s.at(j) == QLatin1Char('$')))
                ++j;
            t.kind = Token::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            static const QStringList two = {QStringLiteral("<="), QStringLiteral(">="),
                                            QStringLiteral("<>"), QStringLiteral("!="),
                                            QStringLiteral("||")};
            QString p2 = s.mid(i, 2);
            if (two.contains(p2)) {
                t.text = p2 == QLatin1String("!=") ? QStringLiteral("<>") : p2;
                i += 2;
            } else if (QStringLiteral("(),.;+-*/=<>").contains(c)) {
                t.text = QString(c);
                ++i;
            } else {
                return bad(QStringLiteral("Unexpected character '%1' in statement").arg(c));
            }
            t.kind = Token::Punct;
        }
        out.push_back(t);
    }
    return out;
}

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
        if (t.isPunct(";") && depth <= 0) {
            if (!cur.empty())
                out.push_back(std::move(cur));
            cur.clear();
            depth = 0;
            continue;
        }
        cur.push_back(t);
    }
    if (!cur.empty())
        out.push_back(std::move(cur));
    return out;
}

QString foldIdentifier(const QString &name)
{
    return SQLTranslator::quoteIdentifier(name);
}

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

// Output pieces of the expression renderer; Kind tells what the rewrites may group.
struct Out
{
    enum Kind
    {
        Name,
        Keyword,
        Literal,
        Punct,
        Group
    };
    Kind kind;
    QString text;
    bool space;
};

QString join(const std::vector<Out> &v, size_t from, size_t to)
{
    QString s;
    for (size_t i = from; i < to; ++i) {
        if (i > from && v[i].space)
            s += QLatin1Char(' ');
        s += v[i].text;
    }
    return s;
}

// The index where the operand ending just before `end` begins (an identifier chain, a
// literal, or a bracketed group with an optional function word before it).
std::optional<size_t> operandStart(const std::vector<Out> &v, size_t end)
{
    if (end == 0)
        return std::nullopt;
    size_t j = end - 1;
    if (v[j].kind == Out::Punct && v[j].text == QLatin1String(")")) {
        int depth = 0;
        for (size_t k = j + 1; k-- > 0;) {
            if (v[k].kind == Out::Punct && v[k].text == QLatin1String(")"))
                ++depth;
            else if (v[k].kind == Out::Punct && v[k].text == QLatin1String("(")) {
                if (--depth == 0) {
                    static const QSet<QString> functions = {
                        QStringLiteral("UPPER"), QStringLiteral("LOWER"),
                        QStringLiteral("COALESCE"), QStringLiteral("TRIM"),
                        QStringLiteral("SUBSTRING")};
                    if (k > 0 && v[k - 1].kind == Out::Keyword && functions.contains(v[k - 1].text))
                        return k - 1;
                    return k;
                }
            }
        }
        return std::nullopt;
    }
    if (v[j].kind == Out::Literal || v[j].kind == Out::Group)
        return j;
    if (v[j].kind != Out::Name)
        return std::nullopt;
    while (j >= 2 && v[j - 1].kind == Out::Punct && v[j - 1].text == QLatin1String(".") &&
           v[j - 2].kind == Out::Name)
        j -= 2;
    return j;
}

// The index just past the operand that begins at `start`.
std::optional<size_t> operandEnd(const std::vector<Out> &v, size_t start)
{
    if (start >= v.size())
        return std::nullopt;
    size_t j = start;
    if (v[j].kind == Out::Keyword && j + 1 < v.size() && v[j + 1].kind == Out::Punct &&
        v[j + 1].text == QLatin1String("("))
        ++j;
    if (v[j].kind == Out::Punct && v[j].text == QLatin1String("(")) {
        int depth = 0;
        for (size_t k = j; k < v.size(); ++k) {
            if (v[k].kind == Out::Punct && v[k].text == QLatin1String("("))
                ++depth;
            else if (v[k].kind == Out::Punct && v[k].text == QLatin1String(")") && --depth == 0)
                return k + 1;
        }
        return std::nullopt;
    }
    if (v[j].kind == Out::Literal || v[j].kind == Out::Group)
        return j + 1;
    if (v[j].kind != Out::Name)
        return std::nullopt;
    while (j + 2 < v.size() && v[j + 1].kind == Out::Punct && v[j + 1].text == QLatin1String(".") &&
           v[j + 2].kind == Out::Name)
        j += 2;
    return j + 1;
}

class Renderer
{
public:
    explicit Renderer(const Tokens &t) : _t(t) {}

    core::Result<QString> render(size_t from, size_t to)
    {
        std::vector<Out> out;
        bool inFrom = false;
        int depth = 0;
        int fromDepth = -1;
        for (size_t i = from; i < to; ++i) {
            const Token &t = _t[i];
            const Token *prev = i > from ? &_t[i - 1] : nullptr;
            const Token *next = i + 1 < to ? &_t[i + 1] : nullptr;
            switch (t.kind) {
            case Token::Ident: {
                auto id = checkedIdentifier(t.text);
                if (!id)
                    return core::fail(id.error());
                out.push_back({Out::Name, id.value(), t.space});
                break;
            }
            case Token::String:
                out.push_back({Out::Literal, renderString(t.text), t.space});
                break;
            case Token::Hex:
                out.push_back(
                    {Out::Literal, QStringLiteral("'\\x%1'::bytea").arg(t.text), t.space});
                break;
            case Token::Number:
                out.push_back({Out::Literal, t.text, t.space});
                break;
            case Token::Punct:
                if (t.text == QLatin1String("("))
                    ++depth;
                else if (t.text == QLatin1String(")")) {
                    if (inFrom && depth == fromDepth)
                        inFrom = false;
                    --depth;
                }
                out.push_back({Out::Punct, t.text, t.space});
                break;
            case Token::Word: {
                const QString up = t.upper();
                bool nameHere = (prev && prev->isPunct(".")) || (next && next->isPunct(".")) ||
                                (prev && introducesName(*prev)) ||
                                (inFrom && depth == fromDepth && prev && prev->isPunct(","));
                if (nameHere || !keywords().contains(up)) {
                    auto id = checkedIdentifier(t.text);
                    if (!id)
                        return core::fail(id.error());
                    out.push_back({Out::Name, id.value(), t.space});
                    break;
                }
                if (up == QLatin1String("FROM")) {
                    inFrom = true;
                    fromDepth = depth;
                } else if (inFrom && depth == fromDepth &&
                           (up == QLatin1String("WHERE") || up == QLatin1String("ORDER") ||
                            up == QLatin1String("GROUP") || up == QLatin1String("HAVING") ||
                            up == QLatin1String("UNION"))) {
                    inFrom = false;
                }
                if (up == QLatin1String("UNKNOWN")) {
                    bool afterIs =
                        prev && (prev->isWord("IS") ||
                                 (prev->isWord("NOT") && i >= from + 2 && _t[i - 2].isWord("IS")));
                    out.push_back({Out::Keyword, afterIs ? up : QStringLiteral("NULL"), t.space});
                    break;
                }
                if (up == QLatin1String("TIMESTAMP") && next && next->kind == Token::String) {
                    static const QRegularExpression zone(QStringLiteral("[+-]\\d\\d:\\d\\d\\s*$"));
                    const bool withZone = zone.match(next->text).hasMatch();
                    out.push_back({Out::Literal,
                                   (withZone ? QStringLiteral("TIMESTAMPTZ ")
                                             : QStringLiteral("TIMESTAMP ")) +
                                       renderString(next->text),
                                   t.space});
                    ++i;
                    break;
                }
                if ((up == QLatin1String("DATE") || up == QLatin1String("TIME")) && next &&
                    next->kind == Token::String) {
                    out.push_back(
                        {Out::Literal, up + QLatin1Char(' ') + renderString(next->text), t.space});
                    ++i;
                    break;
                }
                if (up == QLatin1String("INTERVAL")) {
                    auto lit = interval(i, to);
                    if (!lit)
                        return core::fail(lit.error());
                    out.push_back({Out::Group, lit.value(), t.space});
                    i = _intervalEnd - 1;
                    break;
                }
                out.push_back({Out::Keyword, up, t.space});
                break;
            }
            }
        }
        auto rewritten = rewriteOperators(std::move(out));
        if (!rewritten)
            return core::fail(rewritten.error());
        return join(rewritten.value(), 0, rewritten.value().size());
    }

private:
    // INTERVAL [-|+] 'text' field[(n)] [TO field[(p)]]
    core::Result<QString> interval(size_t i, size_t to)
    {
        size_t j = i + 1;
        bool negative = false;
        if (j < to && (_t[j].isPunct("-") || _t[j].isPunct("+"))) {
            negative = _t[j].isPunct("-");
            ++j;
        }
        if (j >= to || _t[j].kind != Token::String)
            return core::fail(QStringLiteral("Invalid INTERVAL literal"));
        QString text = renderString(_t[j].text);
        ++j;
        static const QSet<QString> fields = {QStringLiteral("YEAR"),   QStringLiteral("MONTH"),
                                             QStringLiteral("DAY"),    QStringLiteral("HOUR"),
                                             QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
        auto field = [&](bool leading) -> core::Result<QString> {
            if (j >= to || _t[j].kind != Token::Word || !fields.contains(_t[j].upper()))
                return core::fail(QStringLiteral("Invalid INTERVAL qualifier"));
            QString f = _t[j].upper();
            ++j;
            if (j < to && _t[j].isPunct("(")) {
                if (j + 2 >= to || _t[j + 1].kind != Token::Number || !_t[j + 2].isPunct(")"))
                    return core::fail(QStringLiteral("Invalid INTERVAL qualifier"));
                // The server takes no leading field precision; the fraction digits stay.
                if (!leading || f == QLatin1String("SECOND"))
                    f += QLatin1Char('(') + _t[j + 1].text + QLatin1Char(')');
                j += 3;
            }
            return f;
        };
        auto first = field(true);
        if (!first)
            return core::fail(first.error());
        QString qualifier = first.value();
        if (j < to && _t[j].isWord("TO")) {
            ++j;
            auto last = field(false);
            if (!last)
                return core::fail(last.error());
            qualifier += QStringLiteral(" TO ") + last.value();
        }
        _intervalEnd = j;
        QString lit = QStringLiteral("INTERVAL ") + text + QLatin1Char(' ') + qualifier;
        return negative ? QStringLiteral("(- ") + lit + QLatin1Char(')') : lit;
    }

    // contains -> strpos; like gets an empty escape (the server's default escape is "\").
    static core::Result<std::vector<Out>> rewriteOperators(std::vector<Out> v)
    {
        for (size_t k = 0; k < v.size(); ++k) {
            if (v[k].kind != Out::Keyword)
                continue;
            if (v[k].text == QLatin1String("CONTAINS")) {
                auto s = operandStart(v, k);
                auto e = operandEnd(v, k + 1);
                if (!s || !e)
                    return core::fail(QStringLiteral("Invalid operands of contains"));
                QString text =
                    QStringLiteral("(strpos(%1, %2) > 0)").arg(join(v, *s, k), join(v, k + 1, *e));
                bool space = v[*s].space;
                v.erase(v.begin() + qsizetype(*s), v.begin() + qsizetype(*e));
                v.insert(v.begin() + qsizetype(*s), Out{Out::Group, text, space});
                k = *s;
            } else if (v[k].text == QLatin1String("LIKE")) {
                auto e = operandEnd(v, k + 1);
                if (!e)
                    return core::fail(QStringLiteral("Invalid operands of like"));
                if (*e < v.size() && v[*e].kind == Out::Keyword &&
                    v[*e].text == QLatin1String("ESCAPE"))
                    continue;
                v.insert(v.begin() + qsizetype(*e), Out{Out::Literal, QStringLiteral("''"), true});
                v.insert(v.begin() + qsizetype(*e),
                         Out{Out::Keyword, QStringLiteral("ESCAPE"), true});
            }
        }
        return v;
    }

    const Tokens &_t;
    size_t _intervalEnd = 0;
};

// A cursor over one statement's tokens for the fixed statement forms.
class Cursor
{
public:
    explicit Cursor(const Tokens &tokens) : t(tokens) {}
    const Tokens &t;
    size_t i = 0;

    [[nodiscard]] bool atEnd() const { return i >= t.size(); }
    [[nodiscard]] const Token *peek(size_t ahead = 0) const
    {
        return i + ahead < t.size() ? &t[i + ahead] : nullptr;
    }
    bool word(const char *w)
    {
        if (peek() && peek()->isWord(w)) {
            ++i;
            return true;
        }
        return false;
    }
    bool words(std::initializer_list<const char *> ws)
    {
        size_t save = i;
        for (const char *w : ws)
            if (!word(w)) {
                i = save;
                return false;
            }
        return true;
    }
    bool punct(const char *p)
    {
        if (peek() && peek()->isPunct(p)) {
            ++i;
            return true;
        }
        return false;
    }
    // One name part, bare or quoted, folded: "NAME". Empty on failure.
    std::optional<QString> part()
    {
        const Token *p = peek();
        if (!p || (p->kind != Token::Word && p->kind != Token::Ident))
            return std::nullopt;
        auto id = checkedIdentifier(p->text);
        if (!id)
            return std::nullopt;
        ++i;
        return id.value();
    }
    // The bare upper-case text of the last part read, for generated names.
    static QString bare(const QString &quoted)
    {
        QString s = quoted.mid(1, quoted.size() - 2);
        s.replace(QLatin1String("\"\""), QLatin1String("\""));
        return s;
    }
    // name {. name}, up to three parts.
    std::optional<QStringList> qualifiedName()
    {
        QStringList parts;
        auto p = part();
        if (!p)
            return std::nullopt;
        parts << *p;
        while (punct(".")) {
            auto q = part();
            if (!q)
                return std::nullopt;
            parts << *q;
        }
        if (parts.size() > 3)
            return std::nullopt;
        return parts;
    }
};

core::Result<SQLTranslation> unsupported(const QString &text, bool secret)
{
    if (secret)
        return core::fail(QStringLiteral("Unsupported FrontBase statement"));
    return core::fail(
        QStringLiteral("Unsupported FrontBase statement: %1").arg(text.simplified().left(40)));
}

QString pieceText(const Tokens &t)
{
    QString s;
    for (const Token &k : t) {
        if (!s.isEmpty() && k.space)
            s += QLatin1Char(' ');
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

SQLStep sqlStep(QString sql, bool ddl = false)
{
    SQLStep s;
    // Statements carried out by the server kit's functions answer no rows.
    s.discardRows = sql.startsWith(QLatin1String("SELECT \"_FB\".")) &&
                    !sql.startsWith(QLatin1String("SELECT \"_FB\".next_unique("));
    s.sql = std::move(sql);
    s.ddl = ddl;
    return s;
}

// A column definition: name, type words as spelled, optional (w[,s]), optional NOT NULL.
struct ColumnDef
{
    QString name; // quoted
    QString spelled;
    QString pgType;
    QString comment;
    bool notNull = false;
};

std::optional<ColumnDef> columnDef(Cursor &c, QString *error)
{
    ColumnDef d;
    auto n = c.part();
    if (!n) {
        *error = QStringLiteral("Invalid column definition");
        return std::nullopt;
    }
    d.name = *n;
    if (ServerKit::isHiddenColumn(Cursor::bare(d.name))) {
        *error = QStringLiteral("The column name %1 is reserved").arg(d.name);
        return std::nullopt;
    }
    QStringList typeWords;
    while (c.peek() && c.peek()->kind == Token::Word && !c.peek()->isWord("NOT") &&
           !c.peek()->isWord("NULL"))
        typeWords << c.t[c.i++].text;
    if (typeWords.isEmpty()) {
        *error = QStringLiteral("Column %1 has no type").arg(d.name);
        return std::nullopt;
    }
    int width = 0;
    int scale = 0;
    bool hasWidth = false;
    bool hasScale = false;
    if (c.punct("(")) {
        if (!c.peek() || c.peek()->kind != Token::Number) {
            *error = QStringLiteral("Invalid type width of column %1").arg(d.name);
            return std::nullopt;
        }
        width = c.t[c.i++].text.toInt();
        hasWidth = true;
        if (c.punct(",")) {
            if (!c.peek() || c.peek()->kind != Token::Number) {
                *error = QStringLiteral("Invalid type scale of column %1").arg(d.name);
                return std::nullopt;
            }
            scale = c.t[c.i++].text.toInt();
            hasScale = true;
        }
        if (!c.punct(")")) {
            *error = QStringLiteral("Invalid type of column %1").arg(d.name);
            return std::nullopt;
        }
    }
    // A trailing word after the bracket belongs to the type too (TIME(0) WITH TIME ZONE).
    while (c.peek() && c.peek()->kind == Token::Word && !c.peek()->isWord("NOT") &&
           !c.peek()->isWord("NULL"))
        typeWords << c.t[c.i++].text;
    d.spelled = typeWords.join(QLatin1Char(' '));
    // INTERVAL DAY(2) TO SECOND(6): the second bracket holds the fraction digits, which the
    // column keeps as its width; the server keeps no day digits.
    if (hasWidth && d.spelled.simplified().toUpper() == QLatin1String("INTERVAL DAY TO SECOND") &&
        c.punct("(")) {
        if (!c.peek() || c.peek()->kind != Token::Number) {
            *error = QStringLiteral("Invalid type of column %1").arg(d.name);
            return std::nullopt;
        }
        width = c.t[c.i++].text.toInt();
        if (!c.punct(")")) {
            *error = QStringLiteral("Invalid type of column %1").arg(d.name);
            return std::nullopt;
        }
    }
    auto type = SQLTranslator::columnType(d.spelled, width, scale, hasWidth, hasScale);
    if (!type) {
        *error = type.error();
        return std::nullopt;
    }
    d.pgType = type->pgType;
    d.comment = type->comment;
    if (c.words({"NOT", "NULL"}))
        d.notNull = true;
    else
        c.word("NULL");
    return d;
}

QString tableBare(const QStringList &name)
{
    return Cursor::bare(name.last());
}

QString notNullName(const QStringList &table, const QString &column)
{
    return SQLTranslator::quoteIdentifier(SQLTranslator::shortenName(
        tableBare(table) + QStringLiteral("_NN_") + Cursor::bare(column)));
}

QString commentStatement(const QString &table, const ColumnDef &d)
{
    return QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
        .arg(table, d.name, SQLTranslator::quoteLiteral(d.comment));
}

// `*` in a select list stands for the declared columns of the tables it reads, never for
// the hidden row columns: each `*` (or `X.*`) over a plain table or view becomes the list
// of that table's columns, as the resolver names them. A `*` over anything else (a
// derived table, an unknown name) is left to the server.
class StarExpander
{
public:
    StarExpander(Tokens &t, const SQLTranslator::ColumnResolver &resolve) : _t(t), _resolve(resolve)
    {
    }

    void run()
    {
        std::vector<int> depth(_t.size() + 1, 0);
        int d = 0;
        for (size_t i = 0; i < _t.size(); ++i) {
            if (_t[i].isPunct(")"))
                --d;
            depth[i] = d;
            if (_t[i].isPunct("("))
                ++d;
        }
        _depth = std::move(depth);
        std::vector<Replacement> all;
        for (size_t i = 0; i < _t.size(); ++i)
            if (_t[i].isWord("SELECT"))
                query(i, all);
        // From the back, so that earlier positions stay valid.
        std::sort(all.begin(), all.end(),
                  [](const Replacement &a, const Replacement &b) { return a.from > b.from; });
        for (Replacement &r : all) {
            _t.erase(_t.begin() + qsizetype(r.from), _t.begin() + qsizetype(r.to));
            _t.insert(_t.begin() + qsizetype(r.from), r.tokens.begin(), r.tokens.end());
        }
    }

private:
    struct Replacement
    {
        size_t from;
        size_t to;
        Tokens tokens;
    };
    struct Source
    {
        Tokens name;   // the name parts as written; empty for a derived table
        QString alias; // folded: the alias given, else the name's last part
        bool aliased = false;
        QString relation; // folded and qualified, for the resolver
    };

    bool atDepth(size_t i, int d) const { return i < _t.size() && _depth[i] == d; }

    static bool isNamePart(const Token &t)
    {
        return t.kind == Token::Ident || (t.kind == Token::Word && !keywords().contains(t.upper()));
    }
    static bool isClause(const Token &t)
    {
        for (const char *w :
             {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "INTERSECT", "EXCEPT", "LIMIT", "FOR"})
            if (t.isWord(w))
                return true;
        return false;
    }
    static bool isJoinWord(const Token &t)
    {
        for (const char *w :
             {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL"})
            if (t.isWord(w))
                return true;
        return false;
    }

    void query(size_t select, std::vector<Replacement> &out)
    {
        const int d = _depth[select];
        size_t from = 0;
        for (size_t k = select + 1; k < _t.size() && _depth[k] >= d; ++k)
            if (_depth[k] == d && _t[k].isWord("FROM")) {
                from = k;
                break;
            }
        if (from == 0)
            return;
        // The select list's items that are `*` or `X.*`.
        std::vector<std::pair<size_t, size_t>> stars;
        size_t start = select + 1;
        while (start < from && (_t[start].isWord("DISTINCT") || _t[start].isWord("ALL")))
            ++start;
        for (size_t k = start; k <= from; ++k) {
            if (k < from && !(atDepth(k, d) && _t[k].isPunct(",")))
                continue;
            if (k > start && _t[k - 1].isPunct("*")) {
                bool star = k - start == 1;
                for (size_t m = start; !star && m + 1 < k; m += 2)
                    star = isNamePart(_t[m]) && _t[m + 1].isPunct(".") && m + 2 == k - 1;
                if (star)
                    stars.emplace_back(start, k);
            }
            start = k + 1;
        }
        if (stars.empty())
            return;
        auto sources = fromList(from + 1, d);
        if (!sources)
            return;
        for (const auto &[a, b] : stars) {
            Tokens replacement;
            if (b - a == 1) {
                for (const Source &src : *sources)
                    expand(src, qualifierOf(src), replacement);
            } else {
                const QString wanted = foldIdentifier(_t[b - 3].text);
                const Source *match = nullptr;
                for (const Source &src : *sources)
                    if (src.alias == wanted)
                        match = &src;
                if (!match)
                    continue;
                Tokens written;
                for (size_t m = a; m + 2 < b; m += 2)
                    written.push_back(_t[m]);
                expand(*match, written, replacement);
            }
            if (!replacement.empty())
                replacement.front().space = _t[a].space;
            out.push_back({a, b, std::move(replacement)});
        }
    }

    // How the select list names a table: by its alias when it has one, else as written.
    static Tokens qualifierOf(const Source &src)
    {
        if (!src.aliased && !src.name.empty())
            return src.name;
        Token a;
        a.kind = Token::Ident;
        a.text = Cursor::bare(src.alias);
        return {a};
    }

    static Token punct(const char *p)
    {
        Token t;
        t.kind = Token::Punct;
        t.text = QString::fromLatin1(p);
        return t;
    }

    // Appends "q.C1, q.C2 ..." (or "q.*" when the columns are unknown), comma-separated
    // from what is there.
    void expand(const Source &src, const Tokens &qualifier, Tokens &out)
    {
        auto add = [&](const Token &last) {
            if (!out.empty())
                out.push_back(punct(","));
            for (size_t i = 0; i < qualifier.size(); ++i) {
                Token q = qualifier[i];
                q.space = i == 0 && !out.empty();
                out.push_back(q);
                out.push_back(punct("."));
            }
            Token l = last;
            l.space = false;
            out.push_back(l);
        };
        auto columns = src.relation.isEmpty() ? std::nullopt : _resolve(src.relation);
        if (!columns || columns->isEmpty()) {
            add(punct("*"));
            return;
        }
        for (const QString &c : *columns) {
            Token col;
            col.kind = Token::Ident;
            col.text = c;
            add(col);
        }
    }

    // The tables of a FROM list at depth d, in order; nothing when it cannot be read.
    std::optional<std::vector<Source>> fromList(size_t k, int d)
    {
        std::vector<Source> out;
        while (k < _t.size() && _depth[k] >= d) {
            if (_depth[k] == d && (isClause(_t[k]) || _t[k].isPunct(";") || _t[k].isPunct(")")))
                break;
            Source src;
            if (_t[k].isPunct("(")) {
                const int inner = _depth[k] + 1;
                ++k;
                while (k < _t.size() && _depth[k] >= inner)
                    ++k;
                ++k; // the closing parenthesis
            } else {
                while (k < _t.size() && (_t[k].kind == Token::Ident || _t[k].kind == Token::Word)) {
                    src.name.push_back(_t[k++]);
                    if (k < _t.size() && _t[k].isPunct("."))
                        ++k;
                    else
                        break;
                }
                if (src.name.empty() || src.name.size() > 3)
                    return std::nullopt;
                QStringList parts;
                for (const Token &p : src.name)
                    parts << foldIdentifier(p.text);
                src.relation = parts.join(QLatin1Char('.'));
                src.alias = parts.last();
            }
            if (k < _t.size() && _t[k].isWord("AS"))
                ++k;
            if (k < _t.size() && isNamePart(_t[k]) && !isJoinWord(_t[k]) && !isClause(_t[k]) &&
                !_t[k].isWord("ON") && !_t[k].isWord("USING")) {
                src.alias = foldIdentifier(_t[k++].text);
                src.aliased = true;
            }
            if (src.alias.isEmpty())
                return std::nullopt;
            out.push_back(std::move(src));
            // The join condition, up to the next table.
            while (k < _t.size() && _depth[k] >= d) {
                if (_depth[k] == d && (isClause(_t[k]) || _t[k].isPunct(";") || _t[k].isPunct(")")))
                    break;
                if (_depth[k] == d && (_t[k].isPunct(",") || _t[k].isWord("JOIN"))) {
                    ++k;
                    break;
                }
                ++k;
            }
        }
        if (out.empty())
            return std::nullopt;
        return out;
    }

    Tokens &_t;
    const SQLTranslator::ColumnResolver &_resolve;
    std::vector<int> _depth;
};

class StatementTranslator
{
public:
    StatementTranslator(const Tokens &t, SQLTranslation &result) : _t(t), _r(result), _c(t) {}

    core::Result<void> run()
    {
        Cursor &c = _c;
        const Token *first = c.peek();
        if (!first || first->kind != Token::Word)
            return fail();
        if (first->isWord("SELECT")) {
            if (c.words({"SELECT", "UNIQUE", "FROM"})) {
                auto name = c.qualifiedName();
                if (!name || !c.atEnd())
                    return fail();
                add(sqlStep(QStringLiteral("SELECT \"_FB\".next_unique(%1)").arg(regclass(*name))));
                return {};
            }
            return generic(false);
        }
        if (first->isWord("INSERT") || first->isWord("DELETE") || first->isWord("VALUES"))
            return generic(false);
        if (first->isWord("UPDATE")) {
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
            return generic(false);
        }
        if (first->isWord("COMMIT") || first->isWord("ROLLBACK")) {
            SQLStep s;
            s.kind = first->isWord("COMMIT") ? SQLStep::Kind::Commit : SQLStep::Kind::Rollback;
            c.i = 1;
            c.word("WORK");
            if (!c.atEnd())
                return fail();
            add(s);
            return {};
        }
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

private:
    core::Result<void> fail(const QString &why = {})
    {
        if (!why.isEmpty())
            return core::fail(why);
        auto u = unsupported(pieceText(_t), _r.secret);
        return core::fail(u.error());
    }
    void add(SQLStep s) { _r.steps.push_back(std::move(s)); }

    static QString joinName(const QStringList &name) { return name.join(QLatin1Char('.')); }
    static QString regclass(const QStringList &name)
    {
        return SQLTranslator::quoteLiteral(joinName(name)) + QStringLiteral("::regclass");
    }

    core::Result<void> generic(bool ddl, size_t from = 0)
    {
        Renderer r(_t);
        auto text = r.render(from, _t.size());
        if (!text)
            return core::fail(text.error());
        add(sqlStep(text.value(), ddl));
        return {};
    }

    core::Result<void> set()
    {
        Cursor &c = _c;
        c.word("SET");
        if (c.word("TRANSACTION")) {
            SQLStep s;
            s.kind = SQLStep::Kind::SetTransaction;
            do {
                if (c.words({"ISOLATION", "LEVEL"})) {
                    if (c.word("SERIALIZABLE"))
                        s.serializable = true;
                    else if (c.words({"READ", "COMMITTED"}) || c.words({"READ", "UNCOMMITTED"}) ||
                             c.words({"REPEATABLE", "READ"}) || c.word("VERSIONED"))
                        s.serializable = false;
                    else
                        return fail();
                } else if (c.words({"READ", "ONLY"})) {
                    s.readOnly = true;
                } else if (c.words({"READ", "WRITE"})) {
                    s.readOnly = false;
                } else if (c.word("LOCKING")) {
                    if (c.word("PESSIMISTIC"))
                        s.serializable = true;
                    else if (!c.word("OPTIMISTIC") && !c.word("DEFERRED"))
                        return fail();
                } else {
                    return fail();
                }
            } while (c.punct(","));
            if (!c.atEnd())
                return fail();
            add(s);
            return {};
        }
        if (c.words({"UNIQUE", "FOR"})) {
            auto name = c.qualifiedName();
            if (!name || !c.punct("("))
                return fail();
            auto col = c.part();
            if (!col || !c.punct(")") || !c.atEnd())
                return fail();
            add(sqlStep(
                QStringLiteral("SELECT \"_FB\".fix_unique(%1, %2)")
                    .arg(regclass(*name), SQLTranslator::quoteLiteral(Cursor::bare(*col)))));
            return {};
        }
        if (c.words({"DEFAULT", "SCHEMA"})) {
            auto schema = c.part();
            if (!schema || !c.words({"FOR", "USER"}))
                return fail();
            auto user = c.part();
            if (!user || !c.atEnd())
                return fail();
            add(sqlStep(QStringLiteral("SELECT \"_FB\".set_default_schema(%1, %2)")
                            .arg(SQLTranslator::quoteLiteral(Cursor::bare(*user)),
                                 SQLTranslator::quoteLiteral(Cursor::bare(*schema)))));
            SQLStep follow;
            follow.kind = SQLStep::Kind::DefaultSchema;
            follow.user = Cursor::bare(*user);
            follow.schema = Cursor::bare(*schema);
            add(follow);
            return {};
        }
        if (c.words({"SESSION", "AUTHORIZATION"})) {
            SQLStep s;
            s.kind = SQLStep::Kind::SessionAuthorization;
            const Token *u = c.peek();
            if (!u ||
                (u->kind != Token::String && u->kind != Token::Ident && u->kind != Token::Word))
                return fail();
            s.user = u->text.toUpper();
            ++c.i;
            if (s.user.isEmpty() || s.user.toUtf8().size() > 63)
                return fail(QStringLiteral("Invalid user name in SET SESSION AUTHORIZATION"));
            if (c.punct(",")) {
                const Token *p = c.peek();
                if (!p || p->kind != Token::String)
                    return fail();
                s.hasPassword = true;
                s.password = p->text;
                ++c.i;
            }
            if (!c.atEnd())
                return fail();
            add(s);
            return {};
        }
        return fail();
    }

    core::Result<void> create()
    {
        Cursor &c = _c;
        c.word("CREATE");
        if (c.word("TABLE"))
            return createTable();
        if (c.word("VIEW"))
            return createView();
        if (c.word("USER")) {
            auto user = c.part();
            if (!user || !c.atEnd())
                return fail();
            // A new user has no password: the verifier of the empty-password token.
            SQLStep s = sqlStep(QStringLiteral("SELECT \"_FB\".create_user(%1, $1)")
                                    .arg(SQLTranslator::quoteLiteral(Cursor::bare(*user))));
            s.withVerifier = true;
            s.user = Cursor::bare(*user);
            add(s);
            return {};
        }
        if (c.word("GROUP")) {
            auto group = c.part();
            if (!group || !c.atEnd())
                return fail();
            add(sqlStep(QStringLiteral("SELECT \"_FB\".create_group(%1)")
                            .arg(SQLTranslator::quoteLiteral(Cursor::bare(*group)))));
            return {};
        }
        if (c.word("SCHEMA")) {
            QString schema;
            QString sql;
            if (c.word("AUTHORIZATION")) {
                auto owner = c.part();
                if (!owner || !c.atEnd())
                    return fail();
                schema = *owner;
                sql = QStringLiteral("CREATE SCHEMA AUTHORIZATION %1").arg(*owner);
            } else {
                auto name = c.part();
                if (!name)
                    return fail();
                schema = *name;
                sql = QStringLiteral("CREATE SCHEMA %1").arg(*name);
                if (c.word("AUTHORIZATION")) {
                    auto owner = c.part();
                    if (!owner)
                        return fail();
                    sql += QStringLiteral(" AUTHORIZATION %1").arg(*owner);
                }
                if (!c.atEnd())
                    return fail();
            }
            add(sqlStep(sql, true));
            add(sqlStep(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(schema)));
            return {};
        }
        return fail();
    }

    core::Result<void> createTable()
    {
        Cursor &c = _c;
        auto name = c.qualifiedName();
        if (!name || name->size() > 2 || !c.punct("("))
            return fail();
        const QString table = joinName(*name);
        std::vector<ColumnDef> cols;
        do {
            QString error;
            auto d = columnDef(c, &error);
            if (!d)
                return fail(error);
            cols.push_back(*d);
        } while (c.punct(","));
        if (!c.punct(")") || !c.atEnd())
            return fail();
        QStringList items;
        for (const ColumnDef &d : cols)
            items << d.name + QLatin1Char(' ') + d.pgType;
        // The row's owner, group and privileges (never shown by EXTRACT).
        items << QStringLiteral("\"_ROW_OWNER\" varchar(128) NOT NULL DEFAULT current_user")
              << QStringLiteral(
                     "\"_ROW_GROUP\" varchar(128) DEFAULT \"_FB\".default_group(current_user)")
              << QStringLiteral("\"_ROW_PRIVS\" integer NOT NULL");
        for (const ColumnDef &d : cols)
            if (d.notNull)
                items << QStringLiteral("CONSTRAINT %1 CHECK (%2 IS NOT NULL)")
                             .arg(notNullName(*name, d.name), d.name);
        add(sqlStep(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(table, items.join(QStringLiteral(", "))),
            true));
        for (const ColumnDef &d : cols)
            add(sqlStep(commentStatement(table, d), true));
        // The key counter: a sequence beside the table, dropped with it (owned by a hidden
        // column, so that no column of the model takes it along).
        QStringList seq = *name;
        seq.last() = SQLTranslator::quoteIdentifier(
            SQLTranslator::shortenName(tableBare(*name) + QStringLiteral("$UNIQUE")));
        add(sqlStep(QStringLiteral("CREATE SEQUENCE %1 AS integer OWNED BY %2.\"_ROW_OWNER\"")
                        .arg(joinName(seq), table),
                    true));
        add(sqlStep(QStringLiteral("SELECT \"_FB\".register_table(%1, %2)")
                        .arg(regclass(*name), regclass(seq)),
                    true));
        return {};
    }

    core::Result<void> alter()
    {
        Cursor &c = _c;
        c.word("ALTER");
        if (c.word("COLUMN")) {
            // ALTER COLUMN ["S".]"T"."C" TO type
            auto name = c.qualifiedName();
            if (!name || name->size() < 2 || !c.word("TO"))
                return fail();
            QString column = name->takeLast();
            // The type clause reads like a column definition without a name.
            Tokens def;
            Token n;
            n.kind = Token::Ident;
            n.text = Cursor::bare(column);
            def.push_back(n);
            def.insert(def.end(), _t.begin() + qsizetype(c.i), _t.end());
            Cursor dc(def);
            QString error;
            auto d = columnDef(dc, &error);
            if (!d)
                return fail(error);
            if (!dc.atEnd() || d->notNull)
                return fail();
            const QString table = joinName(*name);
            add(sqlStep(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%3")
                            .arg(table, column, d->pgType),
                        true));
            add(sqlStep(commentStatement(table, *d), true));
            return {};
        }
        if (c.word("USER"))
            return alterUser();
        if (c.word("GROUP"))
            return alterGroup();
        if (!c.word("TABLE"))
            return fail();
        auto name = c.qualifiedName();
        if (!name || name->size() > 2)
            return fail();
        const QString table = joinName(*name);
        const size_t rest = c.i;
        if (c.words({"SET", "DEFAULT", "PRIVILEGES"})) {
            auto mask = privilegeMask(c);
            if (!mask)
                return core::fail(mask.error());
            QString user = QStringLiteral("NULL");
            if (c.word("USER")) {
                auto u = c.part();
                if (!u)
                    return fail();
                user = SQLTranslator::quoteLiteral(Cursor::bare(*u));
            }
            if (!c.atEnd())
                return fail();
            add(sqlStep(QStringLiteral("SELECT \"_FB\".set_default_privileges(%1, %2, %3)")
                            .arg(regclass(*name), user)
                            .arg(*mask)));
            return {};
        }
        if (c.words({"ADD", "PRIMARY", "KEY"})) {
            QString cname = SQLTranslator::quoteIdentifier(
                SQLTranslator::shortenName(tableBare(*name) + QStringLiteral("_PK")));
            return constraint(table, cname, rest + 1);
        }
        if (c.words({"ADD", "FOREIGN", "KEY"})) {
            if (!c.punct("("))
                return fail();
            QStringList cols;
            do {
                auto col = c.part();
                if (!col)
                    return fail();
                cols << Cursor::bare(*col);
            } while (c.punct(","));
            QString cname = SQLTranslator::quoteIdentifier(SQLTranslator::shortenName(
                tableBare(*name) + QStringLiteral("_FK_") + cols.join(QLatin1Char('_'))));
            return constraint(table, cname, rest + 1);
        }
        if (c.words({"ADD", "CHECK"})) {
            // The generated check is "C" IS NOT NULL; others get a name from their text.
            Cursor look(_t);
            look.i = c.i;
            QString cname;
            if (look.punct("(")) {
                auto col = look.part();
                if (col && look.words({"IS", "NOT", "NULL"}) && look.punct(")") && look.atEnd())
                    cname = notNullName(*name, *col);
            }
            if (cname.isEmpty()) {
                QByteArray h =
                    QCryptographicHash::hash(pieceText(_t).toUtf8(), QCryptographicHash::Sha1)
                        .toHex()
                        .left(8)
                        .toUpper();
                cname = SQLTranslator::quoteIdentifier(SQLTranslator::shortenName(
                    tableBare(*name) + QStringLiteral("_CK_") + QString::fromLatin1(h)));
            }
            return constraint(table, cname, rest + 1);
        }
        if (c.word("ADD")) {
            c.word("COLUMN");
            QString error;
            auto d = columnDef(c, &error);
            if (!d)
                return fail(error);
            if (!c.atEnd())
                return fail();
            QString sql =
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, d->name, d->pgType);
            if (d->notNull)
                sql += QStringLiteral(", ADD CONSTRAINT %1 CHECK (%2 IS NOT NULL)")
                           .arg(notNullName(*name, d->name), d->name);
            add(sqlStep(sql, true));
            add(sqlStep(commentStatement(table, *d), true));
            return {};
        }
        if (c.words({"DROP", "CONSTRAINT"}) || c.words({"DROP", "COLUMN"})) {
            const bool column = _t[c.i - 1].isWord("COLUMN");
            auto part = c.part();
            if (!part)
                return fail();
            if (column && ServerKit::isHiddenColumn(Cursor::bare(*part)))
                return fail(QStringLiteral("The column name %1 is reserved").arg(*part));
            c.word("CASCADE");
            if (!c.atEnd())
                return fail();
            return generic(true);
        }
        return fail();
    }

    // ALTER TABLE t ADD CONSTRAINT <name> <the rest as written>
    core::Result<void> constraint(const QString &table, const QString &cname, size_t restFrom)
    {
        Renderer r(_t);
        auto rest = r.render(restFrom, _t.size());
        if (!rest)
            return core::fail(rest.error());
        add(sqlStep(
            QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3").arg(table, cname, rest.value()),
            true));
        return {};
    }

    core::Result<void> drop()
    {
        Cursor &c = _c;
        c.word("DROP");
        if (c.word("USER") || c.word("GROUP")) {
            const bool user = _t[c.i - 1].isWord("USER");
            auto who = c.part();
            if (!who)
                return fail();
            c.word("CASCADE");
            if (!c.atEnd())
                return fail();
            add(sqlStep(QStringLiteral("SELECT \"_FB\".%1(%2)")
                            .arg(user ? QStringLiteral("drop_user") : QStringLiteral("drop_group"),
                                 SQLTranslator::quoteLiteral(Cursor::bare(*who))),
                        true));
            return {};
        }
        if (c.word("TABLE") || c.word("VIEW") || c.word("SCHEMA")) {
            auto name = c.qualifiedName();
            if (!name || name->size() > 2)
                return fail();
            c.word("CASCADE");
            if (!c.atEnd())
                return fail();
            return generic(true);
        }
        return fail();
    }

    core::Result<void> grant()
    {
        Cursor &c = _c;
        c.word("GRANT");
        if (!c.words({"ALL", "PRIVILEGES", "ON"}))
            return fail();
        c.word("TABLE");
        auto name = c.qualifiedName();
        if (!name || name->size() > 2 || !c.words({"TO", "PUBLIC"}) || !c.atEnd())
            return fail();
        // Row security does not govern TRUNCATE, TRIGGER or REFERENCES: never granted.
        add(sqlStep(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO PUBLIC")
                        .arg(joinName(*name))));
        add(sqlStep(QStringLiteral("SELECT \"_FB\".grant_key_counter(%1)").arg(regclass(*name))));
        return {};
    }

    // ( [class = rights {, class = rights}] ), class USER, GROUP or *, rights * or words
    // joined by "+": the 9-bit mask of owner, group and others (SELECT 1, UPDATE 2,
    // DELETE 4 in each).
    core::Result<int> privilegeMask(Cursor &c)
    {
        const auto bad = [] { return core::fail(QStringLiteral("Invalid privilege list")); };
        if (!c.punct("("))
            return bad();
        int mask = 0;
        if (c.punct(")"))
            return mask;
        do {
            int shift = 0;
            if (c.word("USER"))
                shift = 0;
            else if (c.word("GROUP"))
                shift = 3;
            else if (c.punct("*"))
                shift = 6;
            else
                return bad();
            if (!c.punct("="))
                return bad();
            int rights = 0;
            if (c.punct("*")) {
                rights = 7;
            } else {
                do {
                    if (c.word("SELECT"))
                        rights |= 1;
                    else if (c.word("UPDATE"))
                        rights |= 2;
                    else if (c.word("DELETE"))
                        rights |= 4;
                    else
                        return bad();
                } while (c.punct("+"));
            }
            mask |= rights << shift;
        } while (c.punct(","));
        if (!c.punct(")"))
            return bad();
        return mask;
    }

    // UPDATE t SET PRIVILEGES (...) / SET USER "U" / SET GROUP "G" [WHERE ...]
    core::Result<void> rowStatement()
    {
        Cursor &c = _c;
        c.word("UPDATE");
        auto name = c.qualifiedName();
        if (!name || name->size() > 2 || !c.word("SET"))
            return fail();
        QString assignment;
        if (c.word("PRIVILEGES")) {
            auto mask = privilegeMask(c);
            if (!mask)
                return core::fail(mask.error());
            assignment = QStringLiteral("\"_ROW_PRIVS\" = %1").arg(*mask);
        } else {
            const bool owner = c.word("USER");
            if (!owner && !c.word("GROUP"))
                return fail();
            QString value;
            if (!owner && c.word("NULL")) {
                value = QStringLiteral("NULL");
            } else {
                auto who = c.part();
                if (!who)
                    return fail();
                value = SQLTranslator::quoteLiteral(Cursor::bare(*who));
            }
            assignment = QStringLiteral("%1 = %2").arg(
                owner ? QStringLiteral("\"_ROW_OWNER\"") : QStringLiteral("\"_ROW_GROUP\""), value);
        }
        QString sql = QStringLiteral("UPDATE %1 SET %2").arg(joinName(*name), assignment);
        if (!c.atEnd()) {
            if (!c.peek()->isWord("WHERE"))
                return fail();
            Renderer r(_t);
            auto where = r.render(c.i, _t.size());
            if (!where)
                return core::fail(where.error());
            sql += QLatin1Char(' ') + where.value();
        }
        add(sqlStep(sql));
        return {};
    }

    // EXTRACT SCHEMA "S" / TABLE ["S".]"T" / VIEW ["S".]"V": answered by the connection.
    core::Result<void> extract()
    {
        Cursor &c = _c;
        c.word("EXTRACT");
        SQLStep s;
        s.kind = SQLStep::Kind::Extract;
        if (c.word("SCHEMA"))
            s.object = SQLStep::Object::Schema;
        else if (c.word("TABLE"))
            s.object = SQLStep::Object::Table;
        else if (c.word("VIEW"))
            s.object = SQLStep::Object::View;
        else
            return fail();
        auto name = c.qualifiedName();
        if (!name || !c.atEnd() || name->size() > (s.object == SQLStep::Object::Schema ? 1 : 2))
            return fail();
        s.name = Cursor::bare(name->last());
        if (name->size() == 2)
            s.schema = Cursor::bare(name->first());
        add(s);
        return {};
    }

    // CREATE VIEW v (cols) AS SELECT items FROM ...: the view runs with its caller's rights
    // (so row security holds), USER, GROUP and PRIVILEGES(USER|GROUP|*) show the row's
    // owner, group and privileges, and each column is declared as the column it shows.
    core::Result<void> createView()
    {
        Cursor &c = _c;
        auto name = c.qualifiedName();
        if (!name || name->size() > 2 || !c.punct("("))
            return fail();
        QStringList columns;
        do {
            auto col = c.part();
            if (!col)
                return fail();
            columns << *col;
        } while (c.punct(","));
        if (!c.punct(")") || !c.word("AS") || !c.word("SELECT"))
            return fail();
        std::vector<std::pair<size_t, size_t>> items;
        size_t start = c.i;
        size_t from = 0;
        int depth = 0;
        for (size_t k = c.i; k < _t.size() && from == 0; ++k) {
            const Token &t = _t[k];
            if (t.isPunct("("))
                ++depth;
            else if (t.isPunct(")"))
                --depth;
            else if (depth == 0 && (t.isPunct(",") || t.isWord("FROM"))) {
                if (k == start)
                    return fail();
                items.emplace_back(start, k);
                start = k + 1;
                if (t.isWord("FROM"))
                    from = k;
            }
        }
        if (from == 0)
            return fail();
        if (items.size() != size_t(columns.size()))
            return fail(QStringLiteral("The column list of view %1 does not match its select list")
                            .arg(joinName(*name)));
        // The one table the view reads, when it reads one: plain columns take its declarations.
        Cursor src(_t);
        src.i = from + 1;
        auto source = src.qualifiedName();
        bool single = false;
        if (source && source->size() <= 2) {
            if (src.word("AS"))
                src.part();
            else if (src.peek() && (src.peek()->kind == Token::Ident ||
                                    (src.peek()->kind == Token::Word &&
                                     !keywords().contains(src.peek()->upper()))))
                src.part();
            single = src.atEnd() || src.peek()->isWord("WHERE");
        }
        const QString view = joinName(*name);
        const QString shortText = QStringLiteral("FB:VARCHAR|256|0");
        const QString longText = QStringLiteral("FB:VARCHAR|2147483647|0");
        Renderer r(_t);
        QStringList select;
        std::vector<SQLStep> declarations;
        for (size_t k = 0; k < items.size(); ++k) {
            const auto [a, b] = items[k];
            const Token &first = _t[a];
            QString expr;
            QString declared;
            if (b == a + 1 && first.isWord("USER")) {
                expr = QStringLiteral("\"_ROW_OWNER\"::varchar(256)");
                declared = shortText;
            } else if (b == a + 1 && first.isWord("GROUP")) {
                expr = QStringLiteral("\"_ROW_GROUP\"::varchar(256)");
                declared = shortText;
            } else if (b == a + 4 && first.isWord("PRIVILEGES") && _t[a + 1].isPunct("(") &&
                       _t[a + 3].isPunct(")")) {
                const Token &who = _t[a + 2];
                if (who.isWord("USER"))
                    expr = QStringLiteral("\"_FB\".privtext(\"_ROW_PRIVS\" & 7 | 1)::varchar");
                else if (who.isWord("GROUP"))
                    expr = QStringLiteral("\"_FB\".privtext(\"_ROW_PRIVS\" >> 3 & 7)::varchar");
                else if (who.isPunct("*"))
                    expr = QStringLiteral("\"_FB\".privtext(\"_ROW_PRIVS\" >> 6 & 7)::varchar");
                else
                    return fail();
                declared = longText;
            } else {
                auto text = r.render(a, b);
                if (!text)
                    return core::fail(text.error());
                expr = text.value();
                Cursor ref(_t);
                ref.i = a;
                auto column = ref.qualifiedName();
                if (single && column && ref.i == b)
                    declarations.push_back(sqlStep(
                        QStringLiteral("SELECT \"_FB\".declare_view_column(%1, %2, %3, %4)")
                            .arg(regclass(*name),
                                 SQLTranslator::quoteLiteral(Cursor::bare(columns[qsizetype(k)])),
                                 regclass(*source),
                                 SQLTranslator::quoteLiteral(Cursor::bare(column->last()))),
                        true));
            }
            select << expr;
            if (!declared.isEmpty())
                declarations.push_back(sqlStep(
                    QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                        .arg(view, columns[qsizetype(k)], SQLTranslator::quoteLiteral(declared)),
                    true));
        }
        auto rest = r.render(from, _t.size());
        if (!rest)
            return core::fail(rest.error());
        add(sqlStep(
            QStringLiteral("CREATE VIEW %1 (%2) WITH (security_invoker = true) AS SELECT %3 %4")
                .arg(view, columns.join(QStringLiteral(", ")), select.join(QStringLiteral(", ")),
                     rest.value()),
            true));
        for (SQLStep &d : declarations)
            add(std::move(d));
        return {};
    }

    // ALTER USER "U" SET DEFAULT GROUP "G" | NULL / SET PASSWD 'digest'
    core::Result<void> alterUser()
    {
        Cursor &c = _c;
        auto user = c.part();
        if (!user || !c.word("SET"))
            return fail();
        const QString who = SQLTranslator::quoteLiteral(Cursor::bare(*user));
        if (c.words({"DEFAULT", "GROUP"})) {
            QString group = QStringLiteral("NULL");
            if (!c.word("NULL")) {
                auto g = c.part();
                if (!g)
                    return fail();
                group = SQLTranslator::quoteLiteral(Cursor::bare(*g));
            }
            if (!c.atEnd())
                return fail();
            add(sqlStep(
                QStringLiteral("SELECT \"_FB\".set_default_group(%1, %2)").arg(who, group)));
            return {};
        }
        if (c.word("PASSWD")) {
            const Token *pw = c.peek();
            if (!pw || pw->kind != Token::String)
                return fail();
            ++c.i;
            if (!c.atEnd())
                return fail();
            // The server gets a verifier made here: never the digest.
            SQLStep s = sqlStep(QStringLiteral("SELECT \"_FB\".set_password(%1, $1, %2)")
                                    .arg(who, pw->text.isEmpty() ? QStringLiteral("false")
                                                                 : QStringLiteral("true")));
            s.withVerifier = true;
            s.user = Cursor::bare(*user);
            s.password = pw->text;
            add(s);
            return {};
        }
        return fail();
    }

    // ALTER GROUP "G" ADD USER "U" {, "U"} / DROP USER "U" {, "U"}
    core::Result<void> alterGroup()
    {
        Cursor &c = _c;
        auto group = c.part();
        if (!group)
            return fail();
        const bool add_ = c.words({"ADD", "USER"});
        if (!add_ && !c.words({"DROP", "USER"}))
            return fail();
        QStringList users;
        do {
            auto u = c.part();
            if (!u)
                return fail();
            users << *u;
        } while (c.punct(","));
        if (!c.atEnd())
            return fail();
        for (const QString &u : users)
            add(sqlStep(
                QStringLiteral("SELECT \"_FB\".%1(%2, %3)")
                    .arg(add_ ? QStringLiteral("add_member") : QStringLiteral("drop_member"),
                         SQLTranslator::quoteLiteral(Cursor::bare(*group)),
                         SQLTranslator::quoteLiteral(Cursor::bare(u)))));
        return {};
    }

    const Tokens &_t;
    SQLTranslation &_r;
    Cursor _c;
};

} // namespace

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
    const QString s = text.simplified().toUpper();
    return s.contains(QLatin1String("SESSION AUTHORIZATION")) ||
           s.contains(QLatin1String("PASSWD")) || s.contains(QLatin1String("PASSWORD"));
}

core::Result<SQLTranslator::ColumnType> SQLTranslator::columnType(const QString &spelledType,
                                                                  int width, int scale,
                                                                  bool hasWidth, bool hasScale)
{
    const QString t = spelledType.simplified().toUpper();
    ColumnType r;
    auto precision = [&](int p) { return QString::number(std::min(std::max(p, 0), 6)); };
    if (t == QLatin1String("CHARACTER") || t == QLatin1String("CHAR") ||
        t == QLatin1String("NATIONAL CHARACTER") || t == QLatin1String("NATIONAL CHAR") ||
        t == QLatin1String("NCHAR")) {
        r.pgType = QStringLiteral("char(%1)").arg(hasWidth && width > 0 ? width : 1);
    } else if (t == QLatin1String("CHARACTER VARYING") || t == QLatin1String("CHAR VARYING") ||
               t == QLatin1String("VARCHAR") || t == QLatin1String("NATIONAL CHARACTER VARYING") ||
               t == QLatin1String("NATIONAL CHAR VARYING") || t == QLatin1String("NCHAR VARYING")) {
        // The server refuses widths above 10485760; wider columns are unbounded.
        r.pgType = hasWidth && width > 0 && width <= 10485760
                       ? QStringLiteral("varchar(%1)").arg(width)
                       : QStringLiteral("varchar");
    } else if (t == QLatin1String("BIT") || t == QLatin1String("BIT VARYING") ||
               t == QLatin1String("BYTE") || t == QLatin1String("BYTE VARYING") ||
               t == QLatin1String("BIT KEY") || t == QLatin1String("BLOB")) {
        r.pgType = QStringLiteral("bytea");
    } else if (t == QLatin1String("BOOLEAN")) {
        r.pgType = QStringLiteral("boolean");
    } else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT")) {
        r.pgType = QStringLiteral("integer");
    } else if (t == QLatin1String("SMALLINT")) {
        r.pgType = QStringLiteral("smallint");
    } else if (t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE PRECISION")) {
        r.pgType = QStringLiteral("double precision");
    } else if (t == QLatin1String("REAL")) {
        r.pgType = QStringLiteral("real");
    } else if (t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL") ||
               t == QLatin1String("DEC")) {
        if (hasWidth && width > 0 && width <= 1000)
            r.pgType = hasScale ? QStringLiteral("numeric(%1,%2)")
                                      .arg(width)
                                      .arg(std::min(std::max(scale, 0), width))
                                : QStringLiteral("numeric(%1)").arg(width);
        else
            r.pgType = QStringLiteral("numeric");
    } else if (t == QLatin1String("DATE")) {
        r.pgType = QStringLiteral("date");
    } else if (t == QLatin1String("TIME")) {
        r.pgType =
            hasWidth ? QStringLiteral("time(%1)").arg(precision(width)) : QStringLiteral("time");
    } else if (t == QLatin1String("TIME WITH TIME ZONE")) {
        r.pgType = hasWidth ? QStringLiteral("timetz(%1)").arg(precision(width))
                            : QStringLiteral("timetz");
    } else if (t == QLatin1String("TIMESTAMP")) {
        r.pgType = hasWidth ? QStringLiteral("timestamp(%1)").arg(precision(width))
                            : QStringLiteral("timestamp");
    } else if (t == QLatin1String("TIMESTAMP WITH TIME ZONE")) {
        r.pgType = hasWidth ? QStringLiteral("timestamptz(%1)").arg(precision(width))
                            : QStringLiteral("timestamptz");
    } else if (t == QLatin1String("INTERVAL YEAR TO MONTH")) {
        r.pgType = QStringLiteral("interval year to month");
    } else if (t == QLatin1String("INTERVAL DAY TO SECOND")) {
        r.pgType = hasWidth ? QStringLiteral("interval day to second(%1)").arg(precision(width))
                            : QStringLiteral("interval day to second");
    } else if (t == QLatin1String("CLOB")) {
        r.pgType = QStringLiteral("text");
    } else {
        return core::fail(QStringLiteral("Unsupported column type %1").arg(spelledType.left(40)));
    }
    r.comment = QStringLiteral("FB:%1|%2|%3")
                    .arg(spelledType.simplified())
                    .arg(hasWidth ? width : 0)
                    .arg(hasScale ? scale : 0);
    return r;
}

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
    result.secret = isSecretText(text);
    auto tokens = lex(text);
    if (!tokens) {
        if (result.secret)
            return core::fail(QStringLiteral("Unsupported FrontBase statement"));
        return core::fail(tokens.error());
    }
    for (Tokens &piece : splitTokens(tokens.value())) {
        if (columns)
            StarExpander(piece, columns).run();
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
