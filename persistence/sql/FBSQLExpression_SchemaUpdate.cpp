// The comparison of a model with the schema a live server holds, read through a channel.
#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"

#include <persistence/channel/ChannelQuery_p.h>
#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/model/FrontBaseTypes.h>
#include <persistence/foundation/FBArrayExtension.h>
#include <persistence/foundation/FBStringExtension.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBMetaData.h>

#include <QLocale>

namespace keelstone {

namespace {

using Statements = std::vector<core::Ref<FBSQLExpression>>;
using Answer = core::Ref<core::Dictionary>;

void append(Statements &to, const Statements &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

QString extractStatement(const char *kind, const QString &name)
{
    return QStringLiteral("EXTRACT ") + QLatin1String(kind) + u' ' +
           FBSQLFormatting::quotedName(name);
}

core::Ref<core::Array> arrayFor(const Answer &answer, const char *key)
{
    // A missing answer, a missing key and a value that is no array all come back as an empty
    // array, so callers can loop over the result or search it without a null test.
    auto a = answer ? core::cast<core::Array>(answer->objectForKey(key)) : core::Ref<core::Array>();
    return a ? a : core::Array::with({});
}

QStringList texts(const core::Id &array)
{
    // Anything that is not an array gives an empty list. The order of the elements is kept, which
    // matters because the key comparisons below use list equality: (A, B) does not equal (B, A).
    QStringList out;
    if (auto a = core::cast<core::Array>(array))
        for (const core::Id &o : *a)
            out << core::textOf(o);
    return out;
}

int integerOf(const core::Ref<core::Dictionary> &d, const char *key)
{
    // Parsed in the C locale, so the user's regional settings have no influence. Text that is no
    // integer gives 0, and the comparison then treats it as no width or scale.
    return QLocale::c().toInt(core::textOf(d->objectForKey(key)).trimmed());
}

// Column names upper-cased, in order, leaving out attributes without a column.
QStringList columnList(const std::vector<core::Ref<FBAttribute>> &attributes)
{
    // Upper case is the form in which the model's columns are compared with the server's lists,
    // whose names are taken as they come. Null entries are skipped as well, so keyColumnList can
    // pass on the result of a failed cast.
    QStringList out;
    for (const auto &a : attributes)
        if (a && !a->columnName().isEmpty())
            out << a->columnName().toUpper();
    return out;
}

QStringList keyColumnList(const FBEntity &entity)
{
    std::vector<core::Ref<FBAttribute>> keys;
    if (auto list = entity.primaryKeyAttributes())
        for (const core::Id &k : *list)
            keys.push_back(core::cast<FBAttribute>(k));
    return columnList(keys);
}

// The relationships that join columns of the entity's own table.
std::vector<core::Ref<FBRelationship>> joinedRelationships(const FBEntity &entity)
{
    // To-many relationships stay in the result. Their source columns count as claimed when stale
    // foreign keys are looked for; constraintStatements leaves them out itself when it adds keys.
    std::vector<core::Ref<FBRelationship>> out;
    for (const auto &r : entity.relationships())
        if (!r->isFlattened() && !r->joins().empty())
            out.push_back(r);
    return out;
}

core::Ref<core::Dictionary> columnNamed(const core::Ref<core::Array> &columns, const QString &name)
{
    return core::cast<core::Dictionary>(
        objectWithStringValueForKey(columns, name, QStringLiteral("NAME")));
}

QString tableNameIn(const FBEntity &entity, const QString &schema)
{
    return FBSQLFormatting::tableNameForExternalNameSchema(entity.externalName(), schema);
}

} // namespace

namespace detail {

// The comparison of a model with the schema a live server holds, read through a channel
// with EXTRACT statements: the statements that bring the schema in line, and those of its
// key constraints. Nothing is changed on the server.
class SchemaUpdateGenerator
{
public:
    // The schema named, or (a null or empty name) the session's current one.
    SchemaUpdateGenerator(FBDatabaseChannel &channel, QString schema)
        : _channel(channel), _schema(std::move(schema))
    {
    }

    // No value means the schema was not found or could not be read; an empty list means it was
    // read and needs no change. Callers have to tell the two apart. With allowDestruction false,
    // columns, tables and views unknown to the model are left in place.
    std::optional<std::vector<core::Ref<FBSQLExpression>>> schemaStatements(const FBModel &model,
                                                                            bool allowDestruction);
    // Reads the tables as they stand on the server, so the statements from schemaStatements must
    // have been run before this is called; a table that does not exist yet gets no keys. No value
    // has the same meaning as above.
    std::optional<std::vector<core::Ref<FBSQLExpression>>>
    constraintStatements(const FBModel &model);

private:
    // Must succeed before _schemaAnswer is used: both public methods call it first and give up
    // when it fails.
    bool findSchema();
    core::Ref<core::Dictionary> extract(const QString &statement);

    // Borrowed, so the channel has to outlive the generator. The static functions below create a
    // generator for a single call only.
    FBDatabaseChannel &_channel;
    // Replaced by the name of the session's current schema in findSchema when it was given empty.
    QString _schema;
    // Null until findSchema has run; afterwards it holds the lists of tables and views that both
    // comparisons start from.
    core::Ref<core::Dictionary> _schemaAnswer;
};

} // namespace detail

bool FBSQLExpression::declarationDiffersForAttribute(const core::Ref<core::Dictionary> &column,
                                                     const FBAttribute &attribute)
{
    // The server answers under WIDTH the width, or the precision of a type that takes
    // one. The declarations name a precision wherever the model sets one, and a bare
    // time, timestamp, float or interval is declared with precision 0, so those compare
    // at 0 too; NUMERIC and DECIMAL only when the model sets a precision.
    const QString &type = attribute.externalType();
    // Different types settle the matter at once. The numbers are compared only between equal
    // types, where WIDTH means the same on both sides.
    if (!FrontBaseTypes::isTypeEqualToType(column->stringForKey(u"DATATYPE"), type))
        return true;
    // Both sides are widened to 64 bits, so the server's int and the model's number compare by
    // value, without a mix of signed and unsigned.
    const qint64 width = integerOf(column, "WIDTH");
    const qint64 precision = attribute.precision();
    // Types with a scale come first, as they also have a precision and would otherwise be compared
    // without the scale. A model with (10,2) against a server with WIDTH 10 and SCALE 4 differs; a
    // model with precision 0 never does, whatever the server holds.
    if (FrontBaseTypes::hasPrecision(type) && FrontBaseTypes::hasScale(type))
        return precision > 0 &&
               (precision != width || attribute.scale() != integerOf(column, "SCALE"));
    // Zero is compared like any other value here: a model precision of 3 against a WIDTH of 0
    // differs, and so does 0 against 6.
    if (FrontBaseTypes::hasPrecision(type))
        return precision != width;
    // A model width of 0 means the model makes no demand, so any width on the server is accepted.
    if (FrontBaseTypes::hasWidth(type))
        return attribute.width() > 0 && qint64(attribute.width()) != width;
    return false;
}

QString FBSQLExpression::notNullConstraintColumn(const core::Ref<core::Array> &checks,
                                                 const QString &column)
{
    // The opening quote belongs to the pattern and keeps a short name from matching the end of a
    // longer one: for "id" the search is for "ID" with its quotes, which a check on "ORDER_ID"
    // does not contain.
    const QString needle = u'"' + column.toUpper() + QStringLiteral("\" IS NOT NULL");
    if (checks)
        for (const core::Id &o : *checks)
            if (auto check = core::cast<core::Dictionary>(o);
                check && check->stringForKey(u"COND").contains(needle))
                return check->stringForKey(u"NAME");
    return {};
}

// Together with the next function this splits three cases. Equal column lists give the name here;
// different ones give it there; with no primary key on the server both return a null string, so
// nothing is dropped and a key is added. The order of the columns counts.
QString FBSQLExpression::primaryKeyConstraintEntity(const core::Ref<core::Dictionary> &primaryKey,
                                                    const FBEntity &entity)
{
    if (primaryKey && texts(primaryKey->objectForKey("COLUMNS")) == keyColumnList(entity))
        return primaryKey->stringForKey(u"NAME");
    return {};
}

QString
FBSQLExpression::invalidPrimaryKeyConstraintEntity(const core::Ref<core::Dictionary> &primaryKey,
                                                   const FBEntity &entity)
{
    // An entity without key attributes has an empty column list, so a key the server still holds
    // on real columns is reported and will be dropped.
    if (primaryKey && texts(primaryKey->objectForKey("COLUMNS")) != keyColumnList(entity))
        return primaryKey->stringForKey(u"NAME");
    return {};
}

QString FBSQLExpression::foreignKeyConstraintRelationship(const core::Ref<core::Array> &foreignKeys,
                                                          const FBRelationship &relationship)
{
    // A foreign key is recognised by its ordered list of source columns, since the model has no
    // name for the constraint. The result is the server's name for it, or a null string when no
    // key has these columns.
    const QStringList columns = columnList(relationship.sourceAttributes());
    if (foreignKeys)
        for (const core::Id &o : *foreignKeys)
            if (auto key = core::cast<core::Dictionary>(o);
                key && texts(key->objectForKey("COLUMNS")) == columns)
                return key->stringForKey(u"NAME");
    return {};
}

QStringList
FBSQLExpression::invalidForeignKeyConstraintsEntity(const core::Ref<core::Array> &foreignKeys,
                                                    const FBEntity &entity)
{
    // Gathers the source columns of every joined relationship first, then reports each server key
    // whose column list is not among them. If the model joins on (A) and (B, C), a key on (C, B)
    // is reported because the order differs.
    std::vector<QStringList> claimed;
    for (const auto &r : joinedRelationships(entity))
        claimed.push_back(columnList(r->sourceAttributes()));
    QStringList out;
    if (foreignKeys)
        for (const core::Id &o : *foreignKeys) {
            auto key = core::cast<core::Dictionary>(o);
            if (!key)
                continue;
            const QStringList columns = texts(key->objectForKey("COLUMNS"));
            if (std::find(claimed.begin(), claimed.end(), columns) == claimed.end())
                out << key->stringForKey(u"NAME");
        }
    return out;
}

std::optional<Statements> FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannel(
    const QString &schema, const core::Ref<FBModel> &model,
    const core::Ref<FBDatabaseChannel> &channel)
{
    // This shorter form allows destruction: columns, tables and views that the model does not know
    // are dropped.
    return statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(schema, model, channel,
                                                                           true);
}

std::optional<Statements>
FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
    const QString &schema, const core::Ref<FBModel> &model,
    const core::Ref<FBDatabaseChannel> &channel, bool allowDestruction)
{
    CORE_ASSERT(model && channel);
    // The generator is a temporary that holds references into the channel; the statements are
    // returned by value and do not depend on it.
    return detail::SchemaUpdateGenerator(*channel, schema)
        .schemaStatements(*model, allowDestruction);
}

std::optional<Statements> FBSQLExpression::statementsToUpdateConstraintsForModelDatabaseChannel(
    const QString &schema, const core::Ref<FBModel> &model,
    const core::Ref<FBDatabaseChannel> &channel)
{
    CORE_ASSERT(model && channel);
    return detail::SchemaUpdateGenerator(*channel, schema).constraintStatements(*model);
}

namespace detail {

// The answer of an EXTRACT statement as a property list; nil when the server refused it
// (the channel has rolled back) or the answer is no dictionary.
Answer SchemaUpdateGenerator::extract(const QString &statement)
{
    const FBStatementResult described = _channel.execute(FBStatement::sql(statement));
    if (!described)
        return {};
    // The answer arrives as the message in the statement's metadata, not as rows. It passes
    // through fixPropertyListString before it is parsed as a property list.
    auto plist =
        core::readPropertyList(fixPropertyListString(described.meta()->message()).toUtf8());
    Answer answer = plist ? core::cast<core::Dictionary>(plist.value()) : Answer();
    // Only an unreadable answer is logged here. A refused statement has returned earlier without a
    // log entry, and callers see null in both cases.
    if (!answer)
        core::Log::error(QStringLiteral("Unreadable answer to %1").arg(statement));
    return answer;
}

// The schema's answer to EXTRACT SCHEMA, once the schema is known to be there (the
// session's current one when none was named); NO when it is not there or cannot be read.
bool SchemaUpdateGenerator::findSchema()
{
    // The session's own schema is taken as present and needs no lookup, but a session without a
    // current schema ends the search.
    if (_schema.isEmpty()) {
        _schema = _channel.currentSchema();
        if (_schema.isEmpty())
            return false;
    } else {
        // A named schema is looked up in the catalogue first, so that EXTRACT is not sent for a
        // name that does not exist; a refused statement would roll the channel back.
        auto rows = detail::rowsOfQuery(
            _channel,
            QStringLiteral("SELECT \"SCHEMA_NAME\" FROM \"Information_Schema\".\"Schemata\" "
                           "WHERE \"SCHEMA_NAME\" = '%1';")
                .arg(FBSQLFormatting::preparedSQLString(_schema.toUpper())));
        if (!rows || rows->isEmpty())
            return false;
    }
    _schemaAnswer = extract(extractStatement("SCHEMA", _schema.toUpper()));
    return bool(_schemaAnswer);
}

std::optional<Statements> SchemaUpdateGenerator::schemaStatements(const FBModel &model,
                                                                  bool allowDestruction)
{
    if (!findSchema())
        return std::nullopt;
    const Answer &schemaAnswer = _schemaAnswer;
    const QString &schema = _schema;
    const QStringList tables = texts(schemaAnswer->objectForKey("TABLES"));
    const QStringList views = texts(schemaAnswer->objectForKey("VIEWS"));
    // Starts as everything the server holds and loses each name the model accounts for. What
    // remains at the end is unknown to the model and is dropped when that is allowed.
    QStringList tablesLeft = tables;
    QStringList viewsLeft = views;
    Statements out;

    for (const auto &entity : model.entities()) {
        if (entity->isViewEntity())
            continue;
        const QString table = tableNameIn(*entity, schema);
        // A name the server lists as a view is passed over even if the model calls it a table,
        // because ALTER TABLE and CREATE TABLE do not fit it.
        if (table.isEmpty() || views.contains(table))
            continue;
        // EXTRACT TABLE is sent only for a listed table. For one that is not listed the answer
        // stays null without a query, and the whole table is created below.
        const Answer answer =
            tables.contains(table) ? extract(extractStatement("TABLE", table)) : Answer();
        if (!answer) {
            append(out, FBSQLExpression::createTableStatementsForEntity(entity));
            tablesLeft.removeAll(table);
            continue;
        }
        // A working copy of the server's columns: each one matched by an attribute is taken out,
        // so the rest are those the model does not know. The answer itself stays unchanged.
        auto left = core::MutableArray::with();
        left->addObjectsFromArray(arrayFor(answer, "COLUMNS"));
        const auto checks = arrayFor(answer, "CHECK");
        for (const auto &attribute : entity->attributes()) {
            // A flattened attribute takes its value from another entity through a relationship, so
            // this table has no column for it.
            if (attribute->isFlattened())
                continue;
            auto column = columnNamed(left, attribute->columnName());
            if (!column) {
                append(out, FBSQLExpression::statementsToInsertColumnForAttribute(attribute));
                continue;
            }
            if (FBSQLExpression::declarationDiffersForAttribute(column, *attribute))
                append(out, FBSQLExpression::statementsToConvertTypeOfAttribute(attribute));
            // From here on the name is the server's spelling, so the check and the ALTER statement
            // address the column as it exists.
            const QString name = column->stringForKey(u"NAME");
            const QString check = FBSQLExpression::notNullConstraintColumn(checks, name);
            // Nullability is read from the table's check constraints. A required attribute without
            // a check gets one added; an optional attribute with a check has it dropped by its
            // constraint name; the other two combinations already agree and yield nothing.
            if (!attribute->allowsNull() && check.isEmpty())
                out.push_back(FBSQLExpression::expressionForString(
                    QStringLiteral("ALTER TABLE %1 ADD CHECK(%2 IS NOT NULL);")
                        .arg(FBSQLFormatting::quotedName(table),
                             FBSQLFormatting::quotedName(name))));
            else if (attribute->allowsNull() && !check.isEmpty())
                append(out, FBSQLExpression::statementsToDropConstraintFromTable(check, table));
            // Removal is by identity, so exactly the matched dictionary goes, and the column is
            // not dropped by the loop below.
            left->removeObjectIdenticalTo(column);
        }
        if (allowDestruction)
            for (const core::Id &o : *left)
                append(out, FBSQLExpression::statementsToDeleteColumnNamedInTableNamed(
                                core::cast<core::Dictionary>(o)->stringForKey(u"NAME"), table));
        tablesLeft.removeAll(table);
    }

    // Views form a second pass so that their statements follow those for the tables and columns
    // they select from; a view cannot be created before its source exists.
    for (const auto &entity : model.entities()) {
        if (!entity->isViewEntity())
            continue;
        const QString view =
            FBSQLFormatting::viewNameForExternalNameSchema(entity->externalName(), schema);
        if (view.isEmpty())
            continue;
        const Answer answer =
            views.contains(view) ? extract(extractStatement("VIEW", view)) : Answer();
        if (!answer) {
            append(out, FBSQLExpression::createViewStatementsForEntity(entity));
        } else {
            // Columns of the server's view that no attribute names do not count.
            const auto columns = arrayFor(answer, "COLUMNS");
            // One missing or differing column is enough to rebuild the view, so the loop stops at
            // the first. Nullability is not compared, as a view has no checks of its own.
            bool matches = true;
            for (const auto &attribute : entity->attributes()) {
                if (attribute->isFlattened())
                    continue;
                auto column = columnNamed(columns, attribute->columnName());
                if (!column ||
                    FBSQLExpression::declarationDiffersForAttribute(column, *attribute)) {
                    matches = false;
                    break;
                }
            }
            // There is no statement here to alter a view, so it is dropped and created anew, even
            // with allowDestruction false; a view stores no rows that could be lost.
            if (!matches) {
                append(out, FBSQLExpression::dropViewStatementsForViewNamed(view));
                append(out, FBSQLExpression::createViewStatementsForEntity(entity));
            }
        }
        viewsLeft.removeAll(view);
    }

    // Views go before tables. DROP TABLE cascades to the views that read the table, and a later
    // DROP VIEW for one of them would then name something already gone.
    if (allowDestruction) {
        for (const QString &view : viewsLeft)
            append(out, FBSQLExpression::dropViewStatementsForViewNamed(view));
        for (const QString &table : tablesLeft)
            append(out, FBSQLExpression::dropTableStatementsForTableNamed(table));
    }
    return out;
}

std::optional<Statements> SchemaUpdateGenerator::constraintStatements(const FBModel &model)
{
    if (!findSchema())
        return std::nullopt;
    const Answer &schemaAnswer = _schemaAnswer;
    const QString &schema = _schema;
    const QStringList views = texts(schemaAnswer->objectForKey("VIEWS"));
    // One table with its answer, read once and used by all three passes below, so each pass judges
    // the same state of the server.
    struct Kept
    {
        core::Ref<FBEntity> entity;
        QString table;
        Answer answer;
    };
    std::vector<Kept> kept;
    for (const auto &entity : model.entities()) {
        const QString table = tableNameIn(*entity, schema);
        if (table.isEmpty() || views.contains(table))
            continue;
        // A table that gives no answer is left out, and so gets neither drops nor new keys.
        if (Answer answer = extract(extractStatement("TABLE", table)))
            kept.push_back({entity, table, answer});
    }

    Statements out;
    // All drops come before any additions, across all tables. Within a table the stale foreign
    // keys precede the primary key.
    for (const Kept &k : kept) {
        for (const QString &name : FBSQLExpression::invalidForeignKeyConstraintsEntity(
                 arrayFor(k.answer, "FOREIGN KEY"), *k.entity))
            append(out, FBSQLExpression::statementsToDropConstraintFromTable(name, k.table));
        const QString key = FBSQLExpression::invalidPrimaryKeyConstraintEntity(
            core::cast<core::Dictionary>(k.answer->objectForKey("PRIMARY KEY")), *k.entity);
        if (!key.isEmpty())
            append(out, FBSQLExpression::statementsToDropConstraintFromTable(key, k.table));
    }
    // Primary keys are added for every table before the first foreign key, because REFERENCES
    // needs the key of the destination to be there, and that may be a table later in the list. A
    // key just dropped as different is seen as missing here and is added in its new form.
    for (const Kept &k : kept)
        if (FBSQLExpression::primaryKeyConstraintEntity(
                core::cast<core::Dictionary>(k.answer->objectForKey("PRIMARY KEY")), *k.entity)
                .isNull())
            append(out, FBSQLExpression::primaryKeyConstraintStatementsForEntity(k.entity));
    for (const Kept &k : kept) {
        const auto foreignKeys = arrayFor(k.answer, "FOREIGN KEY");
        for (const auto &r : joinedRelationships(*k.entity)) {
            // To-many relationships have their foreign key on the other side, and a view has no
            // primary key that a foreign key could refer to.
            if (r->isToMany() || !r->destinationEntity() || r->destinationEntity()->isViewEntity())
                continue;
            // The builder may still return an empty list, for instance when the relationship does
            // not lead to the destination's primary key; nothing is appended then.
            if (FBSQLExpression::foreignKeyConstraintRelationship(foreignKeys, *r).isNull())
                append(out, FBSQLExpression::foreignKeyConstraintStatementsForRelationship(r));
        }
    }
    return out;
}

} // namespace detail
} // namespace keelstone
