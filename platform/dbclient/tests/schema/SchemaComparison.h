#pragma once

// The schema statements of the persistence framework and its comparison of a model with
// the server's EXTRACT answers, written out here from their descriptions so that this
// client can show that the schema it builds compares equal. (When the framework's own
// generators land, these tests move onto them.)
#include <persistence/foundation/FBStringExtension.h>
#include <platform/core/Array.h>
#include <platform/core/Dictionary.h>
#include <platform/core/PropertyList.h>
#include <platform/core/String.h>
#include <platform/dbclient/FBDatabaseConnection.h>
#include <platform/dbclient/FBMetaData.h>
#include <platform/dbclient/testing/LiveDatabase.h>

#include <QHash>
#include <functional>
#include <QStringList>

#include <optional>
#include <vector>

namespace schematest {

// ---- the model

struct Attribute
{
    QString column;
    QString type; // as the model writes it
    int width = 0;
    int precision = 0;
    int scale = 0;
    bool allowsNull = true;
    // View attributes: what the view shows, and whether it is an expression.
    QString identifier;
    bool quote = false;
};

struct ToOne
{
    QStringList sourceColumns;
    QString destination; // an entity name; joined to its primary key
};

struct Entity
{
    QString name;
    QString externalName;
    bool view = false;
    QString source; // view entities: the table shown
    std::vector<Attribute> attributes;
    QStringList primaryKey; // column names
    std::vector<ToOne> toOne;
    std::vector<QStringList> toManySourceColumns;
};

using Model = std::vector<Entity>;

inline const Entity *entityNamed(const Model &m, const QString &name)
{
    for (const Entity &e : m)
        if (e.name == name)
            return &e;
    return nullptr;
}

// ---- column types: whether a type takes a width, a precision, a scale

struct TypeInfo
{
    bool width = false;
    bool precision = false;
    bool scale = false;
};

inline TypeInfo typeInfo(const QString &type)
{
    static const QHash<QString, TypeInfo> table = {
        {QStringLiteral("VARCHAR"), {true, false, false}},
        {QStringLiteral("CHARACTER"), {true, false, false}},
        {QStringLiteral("INTEGER"), {}},
        {QStringLiteral("INT"), {}},
        {QStringLiteral("SMALLINT"), {}},
        {QStringLiteral("BOOLEAN"), {}},
        {QStringLiteral("NUMERIC"), {false, true, true}},
        {QStringLiteral("FLOAT"), {false, true, false}},
        {QStringLiteral("DATE"), {}},
        {QStringLiteral("TIME"), {false, true, false}},
        {QStringLiteral("TIMESTAMP"), {false, true, false}},
        {QStringLiteral("INTERVAL YEAR TO MONTH"), {}},
        {QStringLiteral("INTERVAL DAY TO SECOND"), {true, true, false}},
        {QStringLiteral("CLOB"), {}},
        {QStringLiteral("BLOB"), {}},
    };
    return table.value(type.toUpper());
}

inline bool isTypeEqualToType(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    static const QStringList synonyms = {QStringLiteral("INT"), QStringLiteral("INTEGER"), QStringLiteral("PRIMARY_KEY")};
    return synonyms.contains(a) && synonyms.contains(b);
}

// ---- the statements

inline QString quoted(const QString &name)
{
    QString n = name;
    n.remove(QLatin1Char('"'));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// A table or view name as the statements write it: each part quoted, joined by a point
// (S.BOOK gives "S"."BOOK").
inline QString qualified(const QString &name)
{
    QStringList parts;
    for (const QString &p : QString(name).remove(QLatin1Char('"')).split(QLatin1Char('.')))
        parts << quoted(p);
    return parts.join(QLatin1Char('.'));
}

// The name of an entity's table or view in a schema, as EXTRACT answers it: the last
// part of its external name, upper-cased; empty when the name carries another schema.
inline QString tableNameIn(const Entity &e, const QString &schema)
{
    const QStringList parts = QString(e.externalName).remove(QLatin1Char('"')).split(QLatin1Char('.'));
    if (parts.size() > 1 && parts.first().toUpper() != schema.toUpper())
        return {};
    return parts.last().toUpper();
}

inline QString capitalized(const QString &s)
{
    QString out = s.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

inline QString tableName(const Entity &e)
{
    return qualified(e.externalName);
}

inline QString columnType(const Attribute &a)
{
    const TypeInfo t = typeInfo(a.type);
    if (t.precision && t.scale)
        return QStringLiteral("%1(%2,%3)").arg(a.type).arg(a.precision).arg(a.scale);
    if (t.width)
        return QStringLiteral("%1(%2)").arg(a.type).arg(a.width);
    return a.type;
}

inline QString columnClause(const Attribute &a)
{
    return QStringLiteral("%1 %2 %3").arg(quoted(a.column), columnType(a), a.allowsNull ? QString() : QStringLiteral("NOT NULL"));
}

inline QString grant(const QString &name)
{
    return QStringLiteral("GRANT ALL PRIVILEGES ON %1 TO PUBLIC").arg(name);
}

inline QStringList createTableStatements(const Entity &e)
{
    QStringList clauses;
    for (const Attribute &a : e.attributes)
        clauses << columnClause(a);
    return {QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(e), clauses.join(QLatin1Char(','))), grant(tableName(e))};
}

inline QStringList insertColumnStatements(const Entity &e, const Attribute &a)
{
    return {QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(tableName(e), columnClause(a)), grant(tableName(e))};
}

inline QStringList createViewStatements(const Entity &e)
{
    QStringList columns;
    QStringList select;
    for (const Attribute &a : e.attributes) {
        if (a.column.isEmpty() || a.identifier.isEmpty())
            continue;
        columns << quoted(a.column);
        select << (a.quote ? a.identifier : quoted(a.identifier));
    }
    return {QStringLiteral("CREATE VIEW %1 (%2) AS SELECT %3 FROM %4")
                .arg(tableName(e), columns.join(QLatin1Char(',')), select.join(QLatin1Char(',')), qualified(e.source)),
            grant(tableName(e))};
}

inline QStringList convertTypeStatements(const Entity &e, const Attribute &a)
{
    return {QStringLiteral("ALTER COLUMN %1.%2 TO %3;").arg(tableName(e), quoted(a.column), columnType(a))};
}

inline QStringList dropConstraintStatements(const QString &constraint, const QString &table)
{
    return {QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2 CASCADE;").arg(quoted(table), quoted(constraint))};
}

inline QStringList primaryKeyStatements(const Entity &e)
{
    QStringList cols;
    for (const QString &c : e.primaryKey)
        cols << quoted(c.toUpper());
    if (cols.isEmpty())
        return {};
    return {QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2) NOT DEFERRABLE INITIALLY IMMEDIATE;").arg(tableName(e), cols.join(QLatin1Char(',')))};
}

inline QStringList foreignKeyStatements(const Model &m, const Entity &e, const ToOne &r)
{
    const Entity *d = entityNamed(m, r.destination);
    if (!d)
        return {};
    QStringList source;
    QStringList dest;
    for (const QString &c : r.sourceColumns)
        source << quoted(capitalized(c));
    for (const QString &c : d->primaryKey)
        dest << quoted(capitalized(c));
    return {QStringLiteral("ALTER TABLE %1 ADD FOREIGN KEY (%2) REFERENCES %3 (%4) DEFERRABLE INITIALLY DEFERRED;")
                .arg(tableName(e), source.join(QStringLiteral(", ")), tableName(*d), dest.join(QStringLiteral(", ")))};
}

// ---- the comparison with the server

class Channel
{
public:
    explicit Channel(dbclient::FBDatabaseConnection &c) : _c(c) {}

    // The answer of an EXTRACT statement read as the framework reads it; nothing when
    // refused (after the rollback the channel makes).
    std::optional<core::Ref<core::Dictionary>> extract(const QString &statement)
    {
        auto meta = _c.executeDirectSQL(statement);
        if (meta->errorsFound()) {
            _c.rollback();
            return std::nullopt;
        }
        const QString text = keelstone::fixPropertyListString(meta->message());
        auto plist = core::readPropertyList(text.toUtf8());
        if (!plist)
            return std::nullopt;
        auto d = core::cast<core::Dictionary>(plist.value());
        if (!d)
            return std::nullopt;
        return d;
    }

    bool schemaPresent(const QString &schema)
    {
        QString s = schema.toUpper();
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        auto rows = livetest::rowsOf(
            _c, QStringLiteral("SELECT \"SCHEMA_NAME\" FROM \"Information_Schema\".\"Schemata\" WHERE \"SCHEMA_NAME\" = '%1';").arg(s));
        return rows && rows->count() > 0;
    }

private:
    dbclient::FBDatabaseConnection &_c;
};

inline QStringList stringList(const core::Id &array)
{
    QStringList out;
    if (auto a = core::cast<core::Array>(array))
        for (const core::Id &o : *a)
            out << core::textOf(o);
    return out;
}

inline core::Ref<core::Array> arrayFor(const core::Ref<core::Dictionary> &d, const char *key)
{
    auto a = core::cast<core::Array>(d->objectForKey(key));
    return a ? a : core::Array::with({});
}

inline core::Ref<core::Dictionary> columnNamed(const core::Ref<core::Array> &columns, const QString &name)
{
    for (const core::Id &o : *columns) {
        auto c = core::cast<core::Dictionary>(o);
        if (c && c->stringForKey(u"NAME") == name)
            return c;
    }
    return {};
}

inline bool declarationDiffers(const core::Ref<core::Dictionary> &column, const Attribute &a)
{
    const int width = core::textOf(column->objectForKey("WIDTH")).toInt();
    const int scale = core::textOf(column->objectForKey("SCALE")).toInt();
    if (!isTypeEqualToType(column->stringForKey(u"DATATYPE"), a.type))
        return true;
    if (a.width > 0 && a.width != width)
        return true;
    if (a.precision > 0 && (a.precision != width || a.scale != scale))
        return true;
    return false;
}

inline QString notNullConstraint(const core::Ref<core::Array> &checks, const QString &column)
{
    const QString needle = QStringLiteral("\"%1\" IS NOT NULL").arg(column.toUpper());
    for (const core::Id &o : *checks) {
        auto c = core::cast<core::Dictionary>(o);
        if (c && c->stringForKey(u"COND").contains(needle))
            return c->stringForKey(u"NAME");
    }
    return {};
}

inline std::optional<core::Ref<core::Dictionary>> extractSchema(Channel &ch, const QString &schema)
{
    if (!ch.schemaPresent(schema))
        return std::nullopt;
    return ch.extract(QStringLiteral("EXTRACT SCHEMA \"%1\"").arg(schema.toUpper()));
}

inline std::optional<QStringList> statementsToUpdateSchema(Channel &ch, const QString &schema, const Model &model,
                                                          bool allowDestruction)
{
    auto s = extractSchema(ch, schema);
    if (!s)
        return std::nullopt;
    const QStringList tables = stringList((*s)->objectForKey("TABLES"));
    const QStringList views = stringList((*s)->objectForKey("VIEWS"));
    QStringList tablesLeft = tables;
    QStringList viewsLeft = views;
    QStringList out;
    for (const Entity &e : model) {
        if (e.view)
            continue;
        const QString table = tableNameIn(e, schema);
        if (table.isEmpty() || views.contains(table))
            continue;
        std::optional<core::Ref<core::Dictionary>> answer;
        if (tables.contains(table))
            answer = ch.extract(QStringLiteral("EXTRACT TABLE \"%1\"").arg(table));
        if (!answer) {
            out << createTableStatements(e);
        } else {
            auto left = core::MutableArray::with();
            left->addObjectsFromArray(arrayFor(*answer, "COLUMNS"));
            auto checks = arrayFor(*answer, "CHECK");
            for (const Attribute &a : e.attributes) {
                auto column = columnNamed(left, a.column);
                if (!column) {
                    out << insertColumnStatements(e, a);
                    continue;
                }
                if (declarationDiffers(column, a))
                    out << convertTypeStatements(e, a);
                const QString check = notNullConstraint(checks, column->stringForKey(u"NAME"));
                if (!a.allowsNull && check.isEmpty())
                    out << QStringLiteral("ALTER TABLE \"%1\" ADD CHECK(\"%2\" IS NOT NULL);").arg(table, column->stringForKey(u"NAME"));
                else if (a.allowsNull && !check.isEmpty())
                    out << dropConstraintStatements(check, table);
                left->removeObjectIdenticalTo(column);
            }
            if (allowDestruction)
                for (const core::Id &o : *left)
                    out << QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"%2\" CASCADE")
                               .arg(table, core::cast<core::Dictionary>(o)->stringForKey(u"NAME"));
        }
        tablesLeft.removeAll(table);
    }
    for (const Entity &e : model) {
        if (!e.view)
            continue;
        const QString view = tableNameIn(e, schema);
        if (view.isEmpty())
            continue;
        std::optional<core::Ref<core::Dictionary>> answer;
        if (views.contains(view))
            answer = ch.extract(QStringLiteral("EXTRACT VIEW \"%1\"").arg(view));
        if (!answer) {
            out << createViewStatements(e);
        } else {
            bool matches = true;
            auto columns = arrayFor(*answer, "COLUMNS");
            for (const Attribute &a : e.attributes) {
                auto column = columnNamed(columns, a.column);
                if (!column || declarationDiffers(column, a)) {
                    matches = false;
                    break;
                }
            }
            if (!matches)
                out << QStringLiteral("DROP VIEW \"%1\" CASCADE").arg(view) << createViewStatements(e);
        }
        viewsLeft.removeAll(view);
    }
    if (allowDestruction) {
        for (const QString &v : viewsLeft)
            out << QStringLiteral("DROP VIEW \"%1\" CASCADE").arg(v);
        for (const QString &t : tablesLeft)
            out << QStringLiteral("DROP TABLE \"%1\" CASCADE").arg(t);
    }
    return out;
}

inline std::optional<QStringList> statementsToUpdateConstraints(Channel &ch, const QString &schema, const Model &model)
{
    auto s = extractSchema(ch, schema);
    if (!s)
        return std::nullopt;
    const QStringList views = stringList((*s)->objectForKey("VIEWS"));
    std::vector<std::pair<const Entity *, core::Ref<core::Dictionary>>> kept;
    for (const Entity &e : model) {
        const QString table = tableNameIn(e, schema);
        if (table.isEmpty() || views.contains(table))
            continue;
        if (auto answer = ch.extract(QStringLiteral("EXTRACT TABLE \"%1\"").arg(table)))
            kept.emplace_back(&e, *answer);
    }
    auto upper = [](const QStringList &l) {
        QStringList u;
        for (const QString &name : l)
            u << name.toUpper();
        return u;
    };
    QStringList drops;
    QStringList keys;
    QStringList foreign;
    for (const auto &[e, answer] : kept) {
        const QString table = tableNameIn(*e, schema);
        for (const core::Id &o : *arrayFor(answer, "FOREIGN KEY")) {
            auto fk = core::cast<core::Dictionary>(o);
            const QStringList cols = stringList(fk->objectForKey("COLUMNS"));
            bool claimed = false;
            for (const ToOne &r : e->toOne)
                claimed = claimed || upper(r.sourceColumns) == cols;
            for (const QStringList &l : e->toManySourceColumns)
                claimed = claimed || upper(l) == cols;
            if (!claimed)
                drops << dropConstraintStatements(fk->stringForKey(u"NAME"), table);
        }
        auto pk = core::cast<core::Dictionary>(answer->objectForKey("PRIMARY KEY"));
        if (pk && stringList(pk->objectForKey("COLUMNS")) != upper(e->primaryKey))
            drops << dropConstraintStatements(pk->stringForKey(u"NAME"), table);
    }
    for (const auto &[e, answer] : kept) {
        auto pk = core::cast<core::Dictionary>(answer->objectForKey("PRIMARY KEY"));
        if (!pk || stringList(pk->objectForKey("COLUMNS")) != upper(e->primaryKey))
            keys << primaryKeyStatements(*e);
    }
    for (const auto &[e, answer] : kept) {
        for (const ToOne &r : e->toOne) {
            const Entity *d = entityNamed(model, r.destination);
            if (!d || d->view)
                continue;
            bool found = false;
            for (const core::Id &o : *arrayFor(answer, "FOREIGN KEY"))
                found = found || stringList(core::cast<core::Dictionary>(o)->objectForKey("COLUMNS")) == upper(r.sourceColumns);
            if (!found)
                foreign << foreignKeyStatements(model, *e, r);
        }
    }
    return drops + keys + foreign;
}

// ---- running them

inline void run(dbclient::FBDatabaseConnection &c, const QStringList &statements)
{
    for (const QString &s : statements) {
        auto m = c.executeDirectSQL(s);
        ASSERT_EQ(m->errorsFound(), 0) << s.toStdString() << "\n" << c.errorMetaData()->allErrorMessages().toStdString();
    }
    ASSERT_EQ(c.commit()->errorsFound(), 0) << c.errorMetaData()->allErrorMessages().toStdString();
}

inline std::string joined(const std::optional<QStringList> &l)
{
    return l ? l->join(QLatin1Char('\n')).toStdString() : std::string("<nil>");
}

// The channel's switch of the session user, creating the user, its schema and its
// default schema when the server refuses the switch.
inline void becomeUser(dbclient::FBDatabaseConnection &c, const QString &user)
{
    const QString sw = QStringLiteral("SET SESSION AUTHORIZATION '%1'").arg(user);
    if (c.executeDirectSQL(sw)->errorsFound() == 0)
        return;
    c.rollback();
    for (const QString &s : {QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM'"), QStringLiteral("CREATE USER \"%1\"").arg(user),
                             QStringLiteral("COMMIT"), QStringLiteral("CREATE SCHEMA AUTHORIZATION \"%1\"").arg(user),
                             QStringLiteral("COMMIT"), QStringLiteral("SET DEFAULT SCHEMA \"%1\" for user \"%1\"").arg(user),
                             QStringLiteral("COMMIT")})
        ASSERT_EQ(c.executeDirectSQL(s)->errorsFound(), 0) << s.toStdString() << c.errorMetaData()->allErrorMessages().toStdString();
    ASSERT_EQ(c.executeDirectSQL(sw)->errorsFound(), 0) << c.errorMetaData()->allErrorMessages().toStdString();
}

} // namespace schematest
