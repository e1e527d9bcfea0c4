/*
 * Describes a schema, table or view from the server's catalog and writes the description as a
 * property list. describeObject picks the function for the kind of object; tables and views are
 * first resolved to an oid, which the later queries use in place of the name. A column's type
 * comes from the declaration stored in its comment when that parses, else it is worked out from
 * the server's type. The first query that fails ends the work with its error. The result is a tree
 * of dictionaries, arrays, strings and numbers, which writeExtractPropertyList turns into text by
 * recursion.
 */
#include "SchemaExtract_p.h"

#include "PgHandles_p.h"
#include <platform/dbclient/serverkit/ServerKit.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <libpq-fe.h>

#include <QRegularExpression>

#include <vector>

namespace dbclient::detail {

namespace {

// This list is pasted into SQL after NOT IN, so it has to stay a complete, parenthesised list of
// quoted literals. Objects in these schemas are reported as not found.
constexpr const char *Internal = "('_FB', 'information_schema', 'public')";

QString objectWord(SQLStep::Object o)
{
    switch (o) {
    case SQLStep::Object::Schema:
        return QStringLiteral("Schema");
    case SQLStep::Object::Table:
        return QStringLiteral("Table");
    case SQLStep::Object::View:
        return QStringLiteral("View");
    }
    return {};
}

core::Id column(const QString &name, const QString &type, int width, int scale)
{
    return core::Dictionary::with({{QStringLiteral("NAME"), core::str(name)},
                                   {QStringLiteral("DATATYPE"), core::str(type)},
                                   {QStringLiteral("WIDTH"), core::Number::withInt(width)},
                                   {QStringLiteral("SCALE"), core::Number::withInt(scale)}});
}

// The declaration of a column the kit did not declare, from the server's type.
void serverDeclaration(unsigned oid, int typmod, const QString &formatted, QString *type,
                       int *width, int *scale)
{
    *width = 0;
    *scale = 0;
    // The out values start at zero, so a case sets a width or scale only where the type has one.
    // The numbers are the server's type numbers that RowValues.cpp names in its Oid enum.
    switch (oid) {
    case 16:
        *type = QStringLiteral("BOOLEAN");
        return;
    case 21:
        *type = QStringLiteral("SMALLINT");
        return;
    // 64-bit integers are declared as INTEGER too, although kindForServerType keeps them apart as
    // BigInt.
    case 20:
    case 23:
        *type = QStringLiteral("INTEGER");
        return;
    case 700:
        *type = QStringLiteral("REAL");
        return;
    case 701:
        *type = QStringLiteral("DOUBLE PRECISION");
        return;
    case 1700:
        *type = QStringLiteral("NUMERIC");
        // The modifier packs precision and scale and adds 4. NUMERIC(10,2) is 10 * 65536 + 2 + 4 =
        // 655366; taking off the 4 gives 10 in the high half and 2 in the low one. A NUMERIC
        // without precision has -1 and keeps 0 and 0.
        if (typmod >= 4) {
            *width = ((typmod - 4) >> 16) & 0xffff;
            *scale = (typmod - 4) & 0xffff;
        }
        return;
    // The server's name type holds at most 63 bytes, hence the fixed width.
    case 19:
        *type = QStringLiteral("VARCHAR");
        *width = 63;
        return;
    // The modifier is the length plus 4, so VARCHAR(20) arrives as 24. Without a length the width
    // is the largest int, which stands for no limit.
    case 1043:
        *type = QStringLiteral("VARCHAR");
        *width = typmod >= 4 ? typmod - 4 : 2147483647;
        return;
    // CHARACTER without a length means one character in SQL, so the fallback is 1 and not the
    // largest int.
    case 1042:
        *type = QStringLiteral("CHARACTER");
        *width = typmod >= 4 ? typmod - 4 : 1;
        return;
    case 25:
        *type = QStringLiteral("CLOB");
        return;
    case 17:
        *type = QStringLiteral("BLOB");
        return;
    case 1082:
        *type = QStringLiteral("DATE");
        return;
    case 1083:
        *type = QStringLiteral("TIME");
        return;
    case 1266:
        *type = QStringLiteral("TIME WITH TIME ZONE");
        return;
    case 1114:
        *type = QStringLiteral("TIMESTAMP");
        return;
    case 1184:
        *type = QStringLiteral("TIMESTAMP WITH TIME ZONE");
        return;
    case 1186: {
        // The range bits of the type modifier: YEAR and MONTH only is a year-month interval.
        const int range = typmod >= 0 ? (typmod >> 16) & 0x7fff : 0x7fff;
        const int yearMonth = (1 << 2) | (1 << 1);
        if (range != 0x7fff && (range & ~yearMonth) == 0) {
            *type = QStringLiteral("INTERVAL YEAR TO MONTH");
        } else {
            *type = QStringLiteral("INTERVAL DAY TO SECOND");
            // The low 16 bits hold the precision of the seconds, and 0xffff there means none was
            // given. INTERVAL DAY TO SECOND(3) therefore gets the width 3.
            if (typmod >= 0 && (typmod & 0xffff) != 0xffff)
                *width = typmod & 0xffff;
        }
        return;
    }
    // Other types keep the server's own spelling in upper case, including any length in brackets,
    // while width and scale stay 0.
    default:
        *type = formatted.toUpper();
        return;
    }
}

core::Result<core::Ref<core::Array>> columnsOf(PGconn *conn, const QByteArray &oid)
{
    // System columns have numbers below 1, and dropped columns keep their row in pg_attribute;
    // both are filtered out. Ordering by attnum gives the columns in the order they were added to
    // the table.
    Query q(conn,
            "SELECT a.attname, pg_catalog.col_description(a.attrelid, a.attnum), a.atttypid, "
            "a.atttypmod, "
            "pg_catalog.format_type(a.atttypid, a.atttypmod) FROM pg_catalog.pg_attribute a "
            "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
            {oid});
    if (!q.ok())
        return core::fail(q.error());
    auto columns = core::MutableArray::with();
    for (int i = 0; i < q.rows(); ++i) {
        const QString name = q.text(i, 0);
        if (ServerKit::isHiddenColumn(name))
            continue;
        QString type;
        int width = 0;
        int scale = 0;
        // parseDeclaration may have written some values before it fails. That does no harm,
        // because serverDeclaration resets width and scale and sets the type in each of its
        // branches.
        if (q.isNull(i, 1) || !parseDeclaration(q.text(i, 1), &type, &width, &scale))
            serverDeclaration(unsigned(q.number(i, 2)), int(q.number(i, 3)), q.text(i, 4), &type,
                              &width, &scale);
        columns->addObject(column(name, type, width, scale));
    }
    return core::Ref<core::Array>(columns);
}

// The object's oid in its schema, or the "not found" error.
core::Result<QByteArray> resolve(PGconn *conn, const SQLStep &step, const char *kinds)
{
    // An empty schema falls back to the connection's current schema through NULLIF and coalesce.
    // The names travel as parameters, but kinds becomes part of the SQL text, so it must be a
    // constant list such as "('r', 'p')".
    const QByteArray sql = QByteArray("SELECT c.oid FROM pg_catalog.pg_class c JOIN "
                                      "pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE n.nspname = coalesce(NULLIF($1, ''), "
                                      "pg_catalog.current_schema()) AND c.relname = $2 "
                                      "AND c.relkind IN ") +
                           kinds + " AND n.nspname NOT IN " + Internal;
    Query q(conn, sql.constData(), {step.schema.toUtf8(), step.name.toUtf8()});
    if (!q.ok())
        return core::fail(q.error());
    // Besides a missing object, this catches one of the wrong kind: asking for a view by the name
    // of a table ends here as well.
    if (q.rows() != 1)
        return core::fail(
            QStringLiteral("%1 \"%2\" not found").arg(objectWord(step.object), step.name));
    // The oid stays decimal text, the form in which columnsOf and the constraint queries bind it
    // to $1::oid.
    return QByteArray(q.text(0, 0).toLatin1());
}

core::Result<core::Id> describeSchema(PGconn *conn, const SQLStep &step)
{
    const QByteArray schema = step.name.toUtf8();
    // The backslash makes the underscore literal. Without it LIKE would take it as any character,
    // and a schema called "pgdata" would be hidden along with "pg_catalog".
    const QByteArray exists = QByteArray("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1 "
                                         "AND nspname NOT LIKE 'pg\\_%' "
                                         "AND nspname NOT IN ") +
                              Internal;
    Query found(conn, exists.constData(), {schema});
    if (!found.ok())
        return core::fail(found.error());
    // Checked apart from the listing below, because an existing schema without tables gives no
    // rows there either and must answer with two empty lists.
    if (found.rows() == 0)
        return core::fail(QStringLiteral("Schema \"%1\" not found").arg(step.name));
    Query q(conn,
            "SELECT c.relname, c.relkind FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
            "ON n.oid = c.relnamespace "
            "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p', 'v') ORDER BY c.relname",
            {schema});
    if (!q.ok())
        return core::fail(q.error());
    auto tables = core::MutableArray::with();
    auto views = core::MutableArray::with();
    // The query admits ordinary tables (r), partitioned tables (p) and views (v), so whatever is
    // not a view belongs in tables.
    for (int i = 0; i < q.rows(); ++i)
        (q.text(i, 1) == QLatin1String("v") ? views : tables)->addObject(core::str(q.text(i, 0)));
    return core::Id(core::Dictionary::with(
        {{QStringLiteral("TABLES"), tables}, {QStringLiteral("VIEWS"), views}}));
}

core::Result<core::Id> describeTable(PGconn *conn, const SQLStep &step)
{
    auto oid = resolve(conn, step, "('r', 'p')");
    if (!oid)
        return core::fail(oid.error());
    auto columns = columnsOf(conn, oid.value());
    if (!columns)
        return core::fail(columns.error());
    auto answer = core::MutableDictionary::with({{QStringLiteral("COLUMNS"), columns.value()}});

    // pg_get_expr turns the stored expression back into SQL, so COND holds the bare condition
    // without the word CHECK.
    Query checks(
        conn,
        "SELECT conname, pg_catalog.pg_get_expr(conbin, conrelid) FROM pg_catalog.pg_constraint "
        "WHERE conrelid = $1::oid AND contype = 'c' ORDER BY oid",
        {oid.value()});
    if (!checks.ok())
        return core::fail(checks.error());
    auto checkList = core::MutableArray::with();
    for (int i = 0; i < checks.rows(); ++i)
        checkList->addObject(
            core::Dictionary::with({{QStringLiteral("NAME"), core::str(checks.text(i, 0))},
                                    {QStringLiteral("COND"), core::str(checks.text(i, 1))}}));
    answer->setObjectForKey(checkList, QStringLiteral("CHECK"));

    // conkey is an array of column numbers in key order. WITH ORDINALITY numbers its elements, and
    // sorting by that number keeps the order of the key, which can differ from the order of the
    // columns in the table.
    Query keys(conn,
               "SELECT c.conname, c.contype, a.attname FROM pg_catalog.pg_constraint c "
               "CROSS JOIN LATERAL unnest(c.conkey) WITH ORDINALITY AS k(attnum, ord) "
               "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.attnum "
               "WHERE c.conrelid = $1::oid AND c.contype IN ('p', 'f') ORDER BY c.oid, k.ord",
               {oid.value()});
    if (!keys.ok())
        return core::fail(keys.error());
    core::Ref<core::Dictionary> primary;
    auto foreign = core::MutableArray::with();
    QString current;
    core::Ref<core::MutableArray> currentColumns;
    for (int i = 0; i < keys.rows(); ++i) {
        const QString name = keys.text(i, 0);
        // There is one row for each key column, and sorting by the constraint's oid keeps the rows
        // of one constraint together, so a change of name starts a new key. The rows (PK, A), (PK,
        // B), (FK1, C) give a primary key of A and B and a foreign key of C.
        if (name != current || !currentColumns) {
            current = name;
            currentColumns = core::MutableArray::with();
            // The dictionary must refer to this same array and not to a copy, since the column
            // names are added after it is built.
            auto key = core::Dictionary::with({{QStringLiteral("NAME"), core::str(name)},
                                               {QStringLiteral("COLUMNS"), currentColumns}});
            if (keys.text(i, 1) == QLatin1String("p"))
                primary = key;
            else
                foreign->addObject(key);
        }
        currentColumns->addObject(core::str(keys.text(i, 2)));
    }
    // PRIMARY KEY is left out when the table has none, while CHECK and FOREIGN KEY are then empty
    // lists; readers have to test for the first.
    if (primary)
        answer->setObjectForKey(primary, QStringLiteral("PRIMARY KEY"));
    answer->setObjectForKey(foreign, QStringLiteral("FOREIGN KEY"));
    return core::Id(answer);
}

core::Result<core::Id> describeView(PGconn *conn, const SQLStep &step)
{
    // The relkind list admits plain views alone, so a materialized view is not found.
    auto oid = resolve(conn, step, "('v')");
    if (!oid)
        return core::fail(oid.error());
    auto columns = columnsOf(conn, oid.value());
    if (!columns)
        return core::fail(columns.error());
    return core::Id(core::Dictionary::with({{QStringLiteral("COLUMNS"), columns.value()}}));
}

bool bareKey(const QString &key)
{
    // "COLUMNS" can stand bare, but "PRIMARY KEY" has a space and gets quotes, as does an empty
    // key. Being static, the pattern is compiled once.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(key).hasMatch();
}

QString quoted(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    // Escapes are chosen per character, with a look at what is already written. A brace counts as
    // following a quote also when that is the opening quote or an escaped one, so the text "}"
    // comes out as "\U007d". Line breaks and other characters are copied as they are.
    for (QChar c : s) {
        if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("\\U005c");
        else if (c == QLatin1Char('}') && out.endsWith(QLatin1Char('"')))
            out +=
                QLatin1String("\\U007d"); // a brace after a quote would get a ";" from the repair
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Appends to out and calls itself for nested values. The tests run from containers to numbers, and
// whatever is left is written as quoted text.
void write(const core::Id &o, QString &out)
{
    if (auto d = core::cast<core::Dictionary>(o)) {
        out += QLatin1Char('{');
        for (const auto &e : *d) {
            const QString key = core::textOf(e.key);
            out += bareKey(key) ? key : quoted(key);
            out += QLatin1String(" = ");
            write(e.value, out);
            // Each entry ends with a semicolon, the last one too, as in {NAME = "ID"; WIDTH = 0;
            // }, whereas array elements have commas between them and none at the end.
            out += QLatin1String("; ");
        }
        out += QLatin1Char('}');
    } else if (auto a = core::cast<core::Array>(o)) {
        out += QLatin1Char('(');
        for (qsizetype i = 0; i < a->count(); ++i) {
            if (i)
                out += QLatin1String(", ");
            write(a->objectAtIndex(i), out);
        }
        out += QLatin1Char(')');
    } else if (auto n = core::cast<core::Number>(o)) {
        // Numbers are written bare and as whole numbers, which suits the widths and scales that
        // column() stores.
        out += QString::number(n->longLongValue());
    } else {
        out += quoted(core::textOf(o));
    }
}

} // namespace

bool parseDeclaration(const QString &comment, QString *type, int *width, int *scale)
{
    if (!comment.startsWith(QLatin1String("FB:")))
        return false;
    // "FB:VARCHAR|20|0" loses its first three characters and splits into VARCHAR, 20 and 0. A type
    // name that itself contains a bar gives more than three parts and is rejected.
    const QStringList parts = comment.mid(3).split(QLatin1Char('|'));
    if (parts.size() != 3 || parts[0].isEmpty())
        return false;
    bool okWidth = false;
    bool okScale = false;
    *width = parts[1].toInt(&okWidth);
    *scale = parts[2].toInt(&okScale);
    *type = parts[0];
    // Both numbers must parse, yet the out values have been written by now, so callers must not
    // use them after false.
    return okWidth && okScale;
}

core::Result<core::Id> describeObject(pg_conn *conn, const SQLStep &step)
{
    switch (step.object) {
    case SQLStep::Object::Schema:
        return describeSchema(conn, step);
    case SQLStep::Object::Table:
        return describeTable(conn, step);
    case SQLStep::Object::View:
        return describeView(conn, step);
    }
    // Reached when the object is none of the three kinds above; the caller gets an error and no
    // query is sent.
    return core::fail(QStringLiteral("Unknown EXTRACT"));
}

QString writeExtractPropertyList(const core::Id &plist)
{
    QString out;
    write(plist, out);
    return out;
}

} // namespace dbclient::detail
