// Data definition: tables with their columns, constraints and key counters, views, schemas,
// grants, and EXTRACT, which the connection answers from the catalogs.
#include "SQLTranslator_p.h"

#include <platform/dbclient/serverkit/ServerKit.h>

#include <QCryptographicHash>

#include <algorithm>

namespace dbclient {

// Matches the type on its upper-case, single-spaced spelling and builds two results: the server
// type, and a comment that keeps the declaration as written. The comment still holds what the
// server type drops. VARCHAR with width 20000000 gives plain varchar with the comment
// FB:VARCHAR|20000000|0. A type outside the branches below fails.
core::Result<SQLTranslator::ColumnType> SQLTranslator::columnType(const QString &spelledType,
                                                                  int width, int scale,
                                                                  bool hasWidth, bool hasScale)
{
    const QString t = spelledType.simplified().toUpper();
    ColumnType r;
    // Fraction digits are held within 0 to 6, the range the server takes, so TIMESTAMP(9) becomes
    // timestamp(6) instead of an error when the statement runs.
    auto precision = [&](int p) { return QString::number(std::min(std::max(p, 0), 6)); };
    if (t == QLatin1String("CHARACTER") || t == QLatin1String("CHAR") ||
        t == QLatin1String("NATIONAL CHARACTER") || t == QLatin1String("NATIONAL CHAR") ||
        t == QLatin1String("NCHAR")) {
        // CHAR without a usable width means one character, as in standard SQL.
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
        // The server's bytea takes no length, so a declared width lives on in the comment alone.
        r.pgType = QStringLiteral("bytea");
    } else if (t == QLatin1String("BOOLEAN")) {
        r.pgType = QStringLiteral("boolean");
    } else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT")) {
        r.pgType = QStringLiteral("integer");
    } else if (t == QLatin1String("SMALLINT")) {
        r.pgType = QStringLiteral("smallint");
    } else if (t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE PRECISION")) {
        // A FLOAT precision has no effect on the server type here; it is kept in the comment.
        r.pgType = QStringLiteral("double precision");
    } else if (t == QLatin1String("REAL")) {
        r.pgType = QStringLiteral("real");
    } else if (t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL") ||
               t == QLatin1String("DEC")) {
        // The server takes a numeric precision of 1 to 1000; a width outside that gives unbounded
        // numeric. The scale is held between 0 and the width, so DECIMAL(5,9) becomes
        // numeric(5,5).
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
        // The width here stands for the fraction digits of the seconds. columnDef has already put
        // the right bracket's number into it.
        r.pgType = hasWidth ? QStringLiteral("interval day to second(%1)").arg(precision(width))
                            : QStringLiteral("interval day to second");
    } else if (t == QLatin1String("CLOB")) {
        r.pgType = QStringLiteral("text");
    } else {
        // The spelling comes from the statement and can be of any length, so the message quotes 40
        // characters at most.
        return core::fail(QStringLiteral("Unsupported column type %1").arg(spelledType.left(40)));
    }
    // The layout is type, width and scale. A missing number is written as 0, so NUMERIC(10) and
    // NUMERIC(10,0) carry the same comment, FB:NUMERIC|10|0, although their server types are
    // spelled differently.
    r.comment = QStringLiteral("FB:%1|%2|%3")
                    .arg(spelledType.simplified())
                    .arg(hasWidth ? width : 0)
                    .arg(hasScale ? scale : 0);
    return r;
}

namespace detail {

namespace {

// A column definition: name, type words as spelled, optional (w[,s]), optional NOT NULL.
struct ColumnDef
{
    QString name; // quoted
    // The type words joined by single spaces, with the bracketed numbers left out.
    QString spelled;
    QString pgType;
    // The text for COMMENT ON COLUMN, as columnType built it.
    QString comment;
    // Turned by the callers into a named check constraint and not into a column attribute;
    // alterColumn refuses it.
    bool notNull = false;
};

// Reads one definition and leaves the cursor on the token behind it, so the caller decides whether
// a comma, a bracket or the end may follow. On failure it returns nullopt and sets *error, which
// must not be null. CREATE TABLE, ADD COLUMN and ALTER COLUMN share it, so a type is read the same
// way in all three.
std::optional<ColumnDef> columnDef(Cursor &c, QString *error)
{
    ColumnDef d;
    auto n = c.part();
    if (!n) {
        *error = QStringLiteral("Invalid column definition");
        return std::nullopt;
    }
    d.name = *n;
    // The check uses the name without its quotes. It keeps a model column from taking a name that
    // the translator reserves for its own row columns.
    if (ServerKit::isHiddenColumn(Cursor::bare(d.name))) {
        *error = QStringLiteral("The column name %1 is reserved").arg(d.name);
        return std::nullopt;
    }
    // Words are gathered up to NOT, NULL or a token that is no word. A word such as DEFAULT is
    // gathered too, and columnType then refuses the whole type.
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
        // toInt gives 0 for text such as 1.5 or for a number beyond int. The character and numeric
        // types treat a width of 0 like a missing one.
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
    // The brackets are gone at this point: TIME(0) WITH TIME ZONE has become TIME WITH TIME ZONE
    // with width 0, the spelling that columnType compares.
    d.spelled = typeWords.join(QLatin1Char(' '));
    // INTERVAL DAY(2) TO SECOND(6): the second bracket holds the fraction digits, which the
    // column keeps as its width; the server keeps no day digits.
    if (hasWidth && d.spelled.simplified().toUpper() == QLatin1String("INTERVAL DAY TO SECOND") &&
        c.punct("(")) {
        if (!c.peek() || c.peek()->kind != Token::Number) {
            *error = QStringLiteral("Invalid type of column %1").arg(d.name);
            return std::nullopt;
        }
        // Overwrites the day digits read from the first bracket: DAY(2) TO SECOND(6) goes on with
        // width 6 and ends as interval day to second(6).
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
    // A plain NULL is the default and is merely stepped over, so that the caller finds the cursor
    // behind the definition.
    if (c.words({"NOT", "NULL"}))
        d.notNull = true;
    else
        c.word("NULL");
    return d;
}

// The table's own name without schema and quotes, the stem for the names of its constraints and
// its key counter.
QString tableBare(const QStringList &name)
{
    return Cursor::bare(name.last());
}

// The name depends on table and column alone: table T and column C give T_NN_C before shortening.
// CREATE TABLE, ADD COLUMN and ADD CHECK all build it here, so the same rule gets the same name
// whichever statement brings it in.
QString notNullName(const QStringList &table, const QString &column)
{
    return SQLTranslator::quoteIdentifier(SQLTranslator::shortenName(
        tableBare(table) + QStringLiteral("_NN_") + Cursor::bare(column)));
}

// Both table and d.name must already be quoted, as they go into the text unchanged. The arguments
// are filled in by one arg call, which does not look for place markers inside a name that itself
// holds a percent sign.
QString commentStatement(const QString &table, const ColumnDef &d)
{
    return QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
        .arg(table, d.name, SQLTranslator::quoteLiteral(d.comment));
}

} // namespace

// Parses the whole statement before the first step is added, so malformed text leaves no steps
// behind. The steps then follow their dependencies: the table, its column comments, the sequence
// owned by one of its columns, and last the registration that refers to both table and sequence.
core::Result<void> StatementTranslator::createTable()
{
    Cursor &c = _c;
    auto name = c.qualifiedName();
    // At most a schema and a table name are accepted.
    if (!name || name->size() > 2 || !c.punct("("))
        return fail();
    const QString table = joinName(*name);
    std::vector<ColumnDef> cols;
    // The loop body runs before the comma is tested, so an empty column list fails in columnDef.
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
    // NOT NULL is written as a named check on the table. It gets the same name that alterTable
    // gives to a later ADD CHECK ("C" IS NOT NULL).
    for (const ColumnDef &d : cols)
        if (d.notNull)
            items << QStringLiteral("CONSTRAINT %1 CHECK (%2 IS NOT NULL)")
                         .arg(notNullName(*name, d.name), d.name);
    // Columns come first in the order declared, then the three row columns, then the checks.
    add(sqlStep(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, items.join(QStringLiteral(", "))),
                true));
    // A comment can be set only on a column that exists, hence after CREATE TABLE.
    for (const ColumnDef &d : cols)
        add(sqlStep(commentStatement(table, d), true));
    // The key counter: a sequence beside the table, dropped with it (owned by a hidden
    // column, so that no column of the model takes it along).
    QStringList seq = *name;
    // Replacing just the last part keeps the sequence in the table's schema, which OWNED BY
    // demands: "S"."T" gets "S"."T$UNIQUE".
    seq.last() = SQLTranslator::quoteIdentifier(
        SQLTranslator::shortenName(tableBare(*name) + QStringLiteral("$UNIQUE")));
    // AS integer limits the counter to 2147483647; beyond that the server reports an error instead
    // of handing out a key too wide for an integer column.
    add(sqlStep(QStringLiteral("CREATE SEQUENCE %1 AS integer OWNED BY %2.\"_ROW_OWNER\"")
                    .arg(joinName(seq), table),
                true));
    // Must stay the last step, since both names have to resolve to existing relations.
    add(sqlStep(
        QStringLiteral("SELECT \"_FB\".register_table(%1, %2)").arg(regclass(*name), regclass(seq)),
        true));
    return {};
}

// CREATE VIEW v (cols) AS SELECT items FROM ...: the view runs with its caller's rights
// (so row security holds), USER, GROUP and PRIVILEGES(USER|GROUP|*) show the row's
// owner, group and privileges, and each column is declared as the column it shows.
// SELECT UNIQUE FROM t: the next value of the table's key counter.
core::Result<void> StatementTranslator::selectUnique()
{
    // The cursor has to stand behind FROM already. A table name and nothing else may follow, so a
    // WHERE clause is refused.
    Cursor &c = _c;
    auto name = c.qualifiedName();
    if (!name || !c.atEnd())
        return fail();
    add(sqlStep(QStringLiteral("SELECT \"_FB\".next_unique(%1)").arg(regclass(*name))));
    return {};
}

// SET UNIQUE FOR t (c): the key counter goes on after the column's highest value.
core::Result<void> StatementTranslator::setUnique()
{
    Cursor &c = _c;
    auto name = c.qualifiedName();
    if (!name || !c.punct("("))
        return fail();
    auto col = c.part();
    if (!col || !c.punct(")") || !c.atEnd())
        return fail();
    // The column is handed over as a string value for the function and not as an identifier, so
    // its quotes are taken off first and it is quoted as a literal.
    add(sqlStep(QStringLiteral("SELECT \"_FB\".fix_unique(%1, %2)")
                    .arg(regclass(*name), SQLTranslator::quoteLiteral(Cursor::bare(*col)))));
    return {};
}

// Works on token positions. The select list is cut into one range per item, each range is paired
// with the view column at the same position and turned into an expression, and everything from
// FROM on is rendered as one piece. The steps that describe the columns are collected on the way
// and added after CREATE VIEW.
core::Result<void> StatementTranslator::createView()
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
    // Each pair is a half-open token range: the first token of an item and the token behind its
    // last.
    std::vector<std::pair<size_t, size_t>> items;
    size_t start = c.i;
    size_t from = 0;
    int depth = 0;
    // Only a comma or FROM outside brackets counts. In SELECT "A", COALESCE("B", 0) FROM "T" the
    // comma inside COALESCE is met at depth 1, so the list has two items. The scan stops at the
    // first such FROM, and 0 can mean "not found" because the scan starts behind the view's name.
    for (size_t k = c.i; k < _t.size() && from == 0; ++k) {
        const Token &t = _t[k];
        if (t.isPunct("("))
            ++depth;
        else if (t.isPunct(")"))
            --depth;
        else if (depth == 0 && (t.isPunct(",") || t.isWord("FROM"))) {
            // An empty item, as in two commas in a row or FROM directly behind SELECT, is refused.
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
    // Columns and items are matched by position, and the loop below indexes columns by item
    // number, so the counts must agree.
    if (items.size() != size_t(columns.size()))
        return fail(QStringLiteral("The column list of view %1 does not match its select list")
                        .arg(joinName(*name)));
    // The one table the view reads, when it reads one: plain columns take its declarations.
    Cursor src(_t);
    // A second cursor looks ahead over the FROM clause, whose text is still rendered whole further
    // down.
    src.i = from + 1;
    auto source = src.qualifiedName();
    // Stays false for a join or a comma list, where a bare column name would not tell which table
    // it belongs to.
    bool single = false;
    if (source && source->size() <= 2) {
        if (src.word("AS"))
            src.part();
        else if (src.peek() &&
                 (src.peek()->kind == Token::Ident ||
                  (src.peek()->kind == Token::Word && !keywords().contains(src.peek()->upper()))))
            src.part();
        // After the table and its optional alias, only the end or WHERE proves that no second
        // table follows. The keyword test above keeps WHERE or JOIN from being taken for an alias.
        single = src.atEnd() || src.peek()->isWord("WHERE");
    }
    const QString view = joinName(*name);
    // Same layout as the comments from columnType: type, width, scale.
    const QString shortText = QStringLiteral("FB:VARCHAR|256|0");
    const QString longText = QStringLiteral("FB:VARCHAR|2147483647|0");
    Renderer r(_t);
    QStringList select;
    // Kept apart because these steps name the view and its columns, which exist only once CREATE
    // VIEW has run.
    std::vector<SQLStep> declarations;
    for (size_t k = 0; k < items.size(); ++k) {
        const auto [a, b] = items[k];
        const Token &first = _t[a];
        QString expr;
        QString declared;
        // The item must be exactly this one word; USER inside a longer expression goes to the
        // renderer below.
        if (b == a + 1 && first.isWord("USER")) {
            expr = QStringLiteral("\"_ROW_OWNER\"::varchar(256)");
            declared = shortText;
        } else if (b == a + 1 && first.isWord("GROUP")) {
            expr = QStringLiteral("\"_ROW_GROUP\"::varchar(256)");
            declared = shortText;
        } else if (b == a + 4 && first.isWord("PRIVILEGES") && _t[a + 1].isPunct("(") &&
                   _t[a + 3].isPunct(")")) {
            // The three fields are three bits each, from the lowest up: USER, GROUP, *. With a
            // stored value of 158, USER gives 158 & 7 = 6, then 6 | 1 = 7; GROUP gives 158 >> 3 =
            // 19, then 19 & 7 = 3; * gives 158 >> 6 = 2. The server applies these operators from
            // left to right, so no brackets are needed. The | 1 sets the lowest USER bit whatever
            // the row stores.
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
            // Finds out whether the item is nothing but a column name: a qualified name read from
            // its start has to end exactly at its end. "T"."C" passes and is declared as C of the
            // source table, while "C" + 1 stops short and gets no declaration.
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
    // Starts at the word FROM itself, so the statement below needs just a space between the select
    // list and this text.
    auto rest = r.render(from, _t.size());
    if (!rest)
        return core::fail(rest.error());
    add(sqlStep(QStringLiteral("CREATE VIEW %1 (%2) WITH (security_invoker = true) AS SELECT %3 %4")
                    .arg(view, columns.join(QStringLiteral(", ")),
                         select.join(QStringLiteral(", ")), rest.value()),
                true));
    for (SQLStep &d : declarations)
        add(std::move(d));
    return {};
}

// CREATE SCHEMA "S" [AUTHORIZATION "U"] / CREATE SCHEMA AUTHORIZATION "U"
core::Result<void> StatementTranslator::createSchema()
{
    // Both spellings end in the same two steps; schema holds the quoted name that the grant needs.
    Cursor &c = _c;
    QString schema;
    QString sql;
    if (c.word("AUTHORIZATION")) {
        auto owner = c.part();
        if (!owner || !c.atEnd())
            return fail();
        // Without a name of its own the schema is called after its owner, so the grant has to use
        // the owner's name.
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
    // Without USAGE on the schema, other users could not reach its tables, whatever was granted on
    // the tables themselves.
    add(sqlStep(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(schema)));
    return {};
}

// ALTER COLUMN ["S".]"T"."C" TO type
core::Result<void> StatementTranslator::alterColumn()
{
    Cursor &c = _c;
    auto name = c.qualifiedName();
    // The name must hold at least a table and a column.
    if (!name || name->size() < 2 || !c.word("TO"))
        return fail();
    // Takes the column off the list, so that name is left as the table: "S"."T"."C" becomes
    // "S"."T" and "C".
    QString column = name->takeLast();
    // The type clause reads like a column definition without a name.
    Tokens def;
    // A stand-alone identifier token is put in front of the type so that columnDef can read the
    // clause. Its text is bare, because the lexer also stores identifiers without their quotes.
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
    // This statement changes the type alone, so NOT NULL is refused; a trailing NULL passes.
    if (!dc.atEnd() || d->notNull)
        return fail();
    const QString table = joinName(*name);
    // The explicit cast in USING lets the server convert between types that have no automatic
    // conversion, such as text to integer. Values that cannot be cast make the statement fail.
    add(sqlStep(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%3")
                    .arg(table, column, d->pgType),
                true));
    // Replaces the old declaration, which would otherwise still describe the former type.
    add(sqlStep(commentStatement(table, *d), true));
    return {};
}

// ALTER TABLE t ADD PRIMARY KEY / FOREIGN KEY / CHECK / [COLUMN], DROP CONSTRAINT / COLUMN
core::Result<void> StatementTranslator::alterTable()
{
    // The forms are tried from the most specific to the least. Plain ADD must come after the key
    // and check forms, since these begin with ADD as well and would be read as a column
    // definition.
    Cursor &c = _c;
    auto name = c.qualifiedName();
    if (!name || name->size() > 2)
        return fail();
    const QString table = joinName(*name);
    // Index of the first token behind the table name. For the ADD forms rest + 1 is the word
    // behind ADD, where the text for constraint() begins.
    const size_t rest = c.i;
    if (c.words({"SET", "DEFAULT", "PRIVILEGES"}))
        return setDefaultPrivileges(*name);
    if (c.words({"ADD", "PRIMARY", "KEY"})) {
        // A table has one primary key, so the table name is enough: T gives T_PK.
        QString cname = SQLTranslator::quoteIdentifier(
            SQLTranslator::shortenName(tableBare(*name) + QStringLiteral("_PK")));
        return constraint(table, cname, rest + 1);
    }
    if (c.words({"ADD", "FOREIGN", "KEY"})) {
        if (!c.punct("("))
            return fail();
        // The columns are read for the constraint's name only: A and B of table T give T_FK_A_B.
        // The clause itself is rendered from the tokens again.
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
        // Looks ahead with its own cursor. A check that is not of the simple form is no error, it
        // just gets the other kind of name.
        look.i = c.i;
        QString cname;
        if (look.punct("(")) {
            auto col = look.part();
            if (col && look.words({"IS", "NOT", "NULL"}) && look.punct(")") && look.atEnd())
                cname = notNullName(*name, *col);
        }
        if (cname.isEmpty()) {
            // The digest of the statement's text gives a repeatable name: the same check on the
            // same table gets the same eight hexadecimal digits each time, and different checks on
            // one table get different names save for a rare collision.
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
        // Column and check go into one ALTER TABLE, so the server carries out both or neither.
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
        // Both forms share this branch; the token just consumed tells which of them matched.
        const bool column = _t[c.i - 1].isWord("COLUMN");
        auto part = c.part();
        if (!part)
            return fail();
        // Dropping a row column would break the table's bookkeeping: the key counter, for one, is
        // owned by "_ROW_OWNER" and would be dropped along with it.
        if (column && ServerKit::isHiddenColumn(Cursor::bare(*part)))
            return fail(QStringLiteral("The column name %1 is reserved").arg(*part));
        c.word("CASCADE");
        if (!c.atEnd())
            return fail();
        // The parsing above only checks the form; no step has been added yet at this point.
        return generic(true);
    }
    return fail();
}

// ALTER TABLE t ADD CONSTRAINT <name> <the rest as written>
core::Result<void> StatementTranslator::constraint(const QString &table, const QString &cname,
                                                   size_t restFrom)
{
    // restFrom is the token behind ADD and the text runs to the end of the statement. For ADD
    // PRIMARY KEY ("ID") on "T" the result is ALTER TABLE "T" ADD CONSTRAINT "T_PK" PRIMARY KEY
    // ("ID").
    Renderer r(_t);
    auto rest = r.render(restFrom, _t.size());
    if (!rest)
        return core::fail(rest.error());
    add(sqlStep(
        QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3").arg(table, cname, rest.value()),
        true));
    return {};
}

// DROP TABLE / VIEW / SCHEMA name [CASCADE]
core::Result<void> StatementTranslator::dropObject()
{
    Cursor &c = _c;
    auto name = c.qualifiedName();
    // The kind of object was settled before this point; here one name of at most two parts and an
    // optional CASCADE are accepted.
    if (!name || name->size() > 2)
        return fail();
    c.word("CASCADE");
    if (!c.atEnd())
        return fail();
    return generic(true);
}

// Accepts a single form, GRANT ALL PRIVILEGES ON a table TO PUBLIC, and narrows ALL to the four
// row operations. Other grants fail.
core::Result<void> StatementTranslator::grant()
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
    // On the server a sequence has privileges of its own, so the grant on the table does not reach
    // its key counter.
    add(sqlStep(QStringLiteral("SELECT \"_FB\".grant_key_counter(%1)").arg(regclass(*name))));
    return {};
}

// EXTRACT SCHEMA "S" / TABLE ["S".]"T" / VIEW ["S".]"V": answered by the connection.
core::Result<void> StatementTranslator::extract()
{
    Cursor &c = _c;
    c.word("EXTRACT");
    // The step carries names and a kind in place of SQL text.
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
    // A schema name has one part; a table or view may have its schema in front.
    if (!name || !c.atEnd() || name->size() > (s.object == SQLStep::Object::Schema ? 1 : 2))
        return fail();
    // Bare names, since they are values to look up in the catalogs and not parts of a statement.
    // The schema stays unset when the statement names none.
    s.name = Cursor::bare(name->last());
    if (name->size() == 2)
        s.schema = Cursor::bare(name->first());
    add(s);
    return {};
}

} // namespace detail

} // namespace dbclient
