#pragma once

// The pieces of the statement translator that its files share: the tokens of a statement
// text, a cursor for the fixed statement forms, the expression renderer and the
// translator of one statement, whose members are written in one file per concern.
#include "SQLTranslator.h"

#include <platform/core/runtime/Result.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

namespace dbclient::detail {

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

// SQLTranslator_Lexer.cpp: the words that are not names where they stand bare.
const QSet<QString> &keywords();
// Words after which a bare word always names something.
bool introducesName(const Token &t);
// The end of a literal or delimited identifier that starts at `i` (its quote character):
// the index after the closing quote, a doubled quote standing for one; -1 when the text
// ends first. The lexer and the statement splitter both read quotes by this rule.
qsizetype quotedEnd(QStringView s, qsizetype i, QString *content = nullptr);
core::Result<Tokens> lex(const QString &s);
// The statements of a text, cut at top-level ";".
std::vector<Tokens> splitTokens(const Tokens &all);
QString foldIdentifier(const QString &name);
// A name as the server reads it; refused when empty or longer than the server's limit.
core::Result<QString> checkedIdentifier(const QString &name);
QString renderString(const QString &content);
// The statement as written, for refusals.
QString pieceText(const Tokens &t);

// SQLTranslator_Star.cpp: each `*` of a select list over a plain table or view becomes
// the table's declared columns.
void expandStars(Tokens &statement, const SQLTranslator::ColumnResolver &resolve);

// A cursor over one statement's tokens for the fixed statement forms.
class Cursor
{
public:
    explicit Cursor(const Tokens &tokens) : t(tokens) {}
    const Tokens &t;
    size_t i = 0;
    // Why the last name could not be read (too long, empty): said in place of a statement
    // that is merely unsupported.
    QString nameError;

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
        if (!id) {
            nameError = id.error();
            return std::nullopt;
        }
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

// SQLTranslator_Rows.cpp: expressions as the server reads them: names folded, literals
// rendered, contains and like rewritten.
class Renderer
{
public:
    explicit Renderer(const Tokens &t) : _t(t) {}
    core::Result<QString> render(size_t from, size_t to);

private:
    core::Result<QString> interval(size_t i, size_t to);

    const Tokens &_t;
    size_t _intervalEnd = 0;
};

// SQLTranslator.cpp
core::Result<SQLTranslation> unsupported(const QString &text, bool secret);
// A server statement; those carried out by the server kit's functions answer no rows.
SQLStep sqlStep(QString sql, bool ddl = false);

// The translation of one statement into steps appended to a translation. run() picks the
// statement form; the forms are written in SQLTranslator_Definition.cpp (tables, key
// counters, views, schemas, grants, EXTRACT), SQLTranslator_Users.cpp (users, groups,
// sessions, default and row privileges) and SQLTranslator_Rows.cpp (rows, transactions).
class StatementTranslator
{
public:
    StatementTranslator(const Tokens &t, SQLTranslation &result) : _t(t), _r(result), _c(t) {}

    core::Result<void> run();

private:
    core::Result<void> fail(const QString &why = {});
    void add(SQLStep s) { _r.steps.push_back(std::move(s)); }
    static QString joinName(const QStringList &name) { return name.join(QLatin1Char('.')); }
    static QString regclass(const QStringList &name);

    core::Result<void> set();
    core::Result<void> create();
    core::Result<void> alter();
    core::Result<void> drop();

    // Definition
    core::Result<void> createTable();
    core::Result<void> selectUnique();
    core::Result<void> setUnique();
    core::Result<void> createView();
    core::Result<void> createSchema();
    core::Result<void> alterColumn();
    core::Result<void> alterTable();
    core::Result<void> constraint(const QString &table, const QString &cname, size_t restFrom);
    core::Result<void> dropObject();
    core::Result<void> grant();
    core::Result<void> extract();

    // Users and privileges
    core::Result<void> createUser();
    core::Result<void> createGroup();
    core::Result<void> alterUser();
    core::Result<void> alterGroup();
    core::Result<void> dropUserOrGroup();
    core::Result<void> setDefaultSchema();
    core::Result<void> setSessionAuthorization();
    core::Result<void> setDefaultPrivileges(const QStringList &table);
    core::Result<int> privilegeMask(Cursor &c);
    core::Result<void> rowStatement();

    // Rows and transactions
    core::Result<void> generic(bool ddl, size_t from = 0);
    core::Result<void> endTransaction();
    core::Result<void> setTransaction();

    const Tokens &_t;
    SQLTranslation &_r;
    Cursor _c;
};

} // namespace dbclient::detail
