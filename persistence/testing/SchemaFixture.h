/*
 * Builds small entity models in memory and keeps beside them the SQL text expected for them.
 * entity adds to a model, column and key give the entity attributes, relate joins two entities
 * through attributes that must already exist, and extra makes a view entity from the same pieces.
 * FixtureModel runs them in an order that FixtureSchema and FixtureConstraints repeat, so a change
 * to the model needs a matching change in those lists. update and constraints get the generated
 * statements from FBSQLExpression, while extractAnswer and arrayFor pick apart what a database
 * reports about a schema.
 */
#pragma once

// Models and comparisons for the schema update tests.
#include <persistence/testing/LiveChannel.h>

#include <persistence/foundation/FBStringExtension.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBMetaData.h>

#include <tests/support/Printers.h>

namespace schematest {

using keelstone::FBAttribute;
using keelstone::FBDatabaseChannel;
using keelstone::FBEntity;
using keelstone::FBModel;
using keelstone::FBRelationship;
using keelstone::FBSQLExpression;
using livetest::LiveEnvironment;

// The answer of an EXTRACT statement as the schema update reads it; nil when refused.
inline core::Ref<core::Dictionary> extractAnswer(FBDatabaseChannel &channel,
                                                 const QString &statement)
{
    // Filled by the channel through the pointer below; it is read only after the statement has
    // succeeded.
    core::Ref<dbclient::FBMetaData> meta;
    if (!channel.executeSQLMeta(statement, &meta))
        return {};
    // The answer travels as property list text in the message of the meta data, and it goes
    // through fixPropertyListString before it is parsed.
    auto plist = core::readPropertyList(keelstone::fixPropertyListString(meta->message()).toUtf8());
    // Text that does not parse also gives nil, so a caller cannot tell it from a refused
    // statement.
    return plist ? core::cast<core::Dictionary>(plist.value()) : core::Ref<core::Dictionary>();
}

// Lets a test loop over or count a list without asking first whether the key is there: a missing
// key gives an empty array. The dictionary itself must not be nil, so check the result of
// extractAnswer before passing it on.
inline core::Ref<core::Array> arrayFor(const core::Ref<core::Dictionary> &d, const char *key)
{
    auto a = core::cast<core::Array>(d->objectForKey(key));
    return a ? a : core::Array::with({});
}

// Puts the channel first, as the other helpers here do; FBSQLExpression takes it after the schema
// and the model. allowDestruction is handed on unchanged.
inline channeltest::Statements update(const core::Ref<FBDatabaseChannel> &channel,
                                      const QString &schema, const core::Ref<FBModel> &model,
                                      bool allowDestruction)
{
    return FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
        schema, model, channel, allowDestruction);
}

// Kept apart from update because keys are separate ALTER TABLE statements, listed in
// FixtureConstraints and not in FixtureSchema.
inline channeltest::Statements constraints(const core::Ref<FBDatabaseChannel> &channel,
                                           const QString &schema, const core::Ref<FBModel> &model)
{
    return FBSQLExpression::statementsToUpdateConstraintsForModelDatabaseChannel(schema, model,
                                                                                 channel);
}

// A document class with a book sub-class, authors, a many-to-many link between them and
// the privileges views of both root classes, as the model converter makes them. Times and
// intervals come with and without a precision.
inline core::Ref<FBAttribute> column(const core::Ref<FBEntity> &e, const QString &column,
                                     const QString &type, unsigned width = 0,
                                     unsigned precision = 0, int scale = 0)
{
    // The attribute is named in lower case and the column keeps its spelling, so "TITLE" gives
    // attribute "title" on column "TITLE". relate depends on this when it looks attributes up.
    auto a = core::make<FBAttribute>();
    a->setName(column.toLower());
    a->setColumnName(column);
    a->setExternalType(type);
    // Zero stands for not given. In FixtureSchema an INTEGER with three zeros has no brackets, and
    // a NUMERIC with precision 10 and scale 2 becomes NUMERIC(10,2).
    a->setWidth(width);
    a->setPrecision(precision);
    a->setScale(scale);
    // Attributes are added in call order, which is also the column order in the expected CREATE
    // TABLE text.
    e->addAttribute(a);
    return a;
}

// Adds an INTEGER column and makes it the whole primary key of the entity, as a list of one. It is
// meant to be called once for an entity.
inline core::Ref<FBAttribute> key(const core::Ref<FBEntity> &e, const QString &name)
{
    auto a = column(e, name, QStringLiteral("INTEGER"));
    // This is what puts NOT NULL behind the key column in the expected table text.
    a->setAllowsNull(false);
    e->setPrimaryKeyAttributes(core::Array::with({a}));
    return a;
}

// Derives the table name from the entity name by upper-casing it: "Document_authors" becomes table
// "DOCUMENT_AUTHORS". The entity joins the model at once, so the order of calls is the order of
// the expected CREATE statements.
inline core::Ref<FBEntity> entity(FBModel &model, const QString &name)
{
    auto e = core::make<FBEntity>();
    e->setName(name);
    e->setClassName(name);
    e->setExternalName(name.toUpper());
    model.addEntity(e);
    return e;
}

// Joins two entities on a column that has the same name on both sides. Both must have had that
// column added before, since the join is made from the attributes found now.
inline void relate(const core::Ref<FBEntity> &from, const QString &name,
                   const core::Ref<FBEntity> &to, const QString &column, bool toMany = false)
{
    auto r = core::make<FBRelationship>();
    r->setName(name);
    r->setToMany(toMany);
    // The lookup repeats the lower-casing done in column: "AUTHORID" finds attribute "authorid" in
    // both entities.
    r->addJoin(keelstone::FBJoin::initWithSourceAttributeDestinationAttribute(
        from->attributeNamed(column.toLower()), to->attributeNamed(column.toLower())));
    from->addRelationship(r);
}

// The privileges view of a root class: its key and the row's owner, group and rights.
inline void extra(FBModel &model, const QString &root, const QString &rootKey)
{
    auto e = entity(model, root + QStringLiteral("_Extra"));
    // Marks the entity as a view over the root's table. For root "Document" the entity name gives
    // view "DOCUMENT_EXTRA", and tableName gives "DOCUMENT" for the FROM part.
    e->setUserInfo(core::Dictionary::with(
        {{"kind", core::str("view")}, {"tableName", core::str(root.toUpper())}}));
    // The view's key has its own name, "DOCUMENT_EXTRAID", and identifier tells which column of
    // the root table supplies it, here "DOCUMENTID".
    key(e, e->externalName() + QStringLiteral("ID"))
        ->setUserInfo(core::Dictionary::with({{"identifier", core::str(rootKey)}}));
    // Each row pairs a view column with the expression selected for it. The widths leave no trace
    // in the expected text, because a CREATE VIEW lists column names without types.
    const struct
    {
        const char *column;
        unsigned width;
        const char *identifier;
    } rows[] = {{"OWNER", 256, "USER"},
                {"GROUP", 256, "GROUP"},
                {"USER_PRIVILEGES", 2147483647, "PRIVILEGES(USER)"},
                {"GROUP_PRIVILEGES", 2147483647, "PRIVILEGES(GROUP)"},
                {"OTHER_PRIVILEGES", 2147483647, "PRIVILEGES(*)"}};
    // The order of rows must match both the column list and the SELECT list of the expected view.
    // These columns carry the quote entry and their expressions appear bare, as USER or
    // PRIVILEGES(*), whereas the key has no such entry and appears as "DOCUMENTID" in quotes.
    for (const auto &r : rows)
        column(e, QString::fromLatin1(r.column), QStringLiteral("VARCHAR"), r.width)
            ->setUserInfo(core::Dictionary::with(
                {{"identifier", core::str(QString::fromLatin1(r.identifier))},
                 {"quote", core::str("YES")}}));
}

// Builds the complete model on construction, so each test gets a fresh one that it can alter
// without affecting others.
struct FixtureModel
{
    core::Ref<FBModel> model = core::make<FBModel>();
    // Handles to two of the six entities; the others are reached through the model.
    core::Ref<FBEntity> document, link;

    FixtureModel()
    {
        document = entity(*model, QStringLiteral("Document"));
        key(document, QStringLiteral("DOCUMENTID"));
        // A column that forbids null ends in NOT NULL in the expected text, while one left alone
        // ends in a single space before the comma or bracket.
        column(document, QStringLiteral("TITLE"), QStringLiteral("VARCHAR"), 80)
            ->setAllowsNull(false);
        column(document, QStringLiteral("PRICE"), QStringLiteral("NUMERIC"), 0, 10, 2);
        column(document, QStringLiteral("TEXT"), QStringLiteral("CLOB"));
        column(document, QStringLiteral("PICTURE"), QStringLiteral("BLOB"));
        column(document, QStringLiteral("AGE"), QStringLiteral("INTERVAL YEAR TO MONTH"));
        // Without numbers this becomes INTERVAL DAY(2) TO SECOND(0) in FixtureSchema. READING
        // below passes width 4 and precision 3 and becomes DAY(4) TO SECOND(3), so width sets the
        // leading field and precision the seconds.
        column(document, QStringLiteral("DURATION"), QStringLiteral("INTERVAL DAY TO SECOND"));
        column(document, QStringLiteral("CREATED"), QStringLiteral("TIMESTAMP"));
        column(document, QStringLiteral("STARTS"), QStringLiteral("TIME"), 0, 3);
        column(document, QStringLiteral("REVISED"), QStringLiteral("TIMESTAMP"), 0, 6);
        column(document, QStringLiteral("READING"), QStringLiteral("INTERVAL DAY TO SECOND"), 4, 3);
        // Needed by the author relationship below, which looks up this column in both entities.
        column(document, QStringLiteral("AUTHORID"), QStringLiteral("INTEGER"));

        // Book repeats the key name of Document but no relationship ties the two, so the
        // constraints expect a primary key for it and no foreign key.
        auto book = entity(*model, QStringLiteral("Book"));
        key(book, QStringLiteral("DOCUMENTID"));
        column(book, QStringLiteral("ISBN"), QStringLiteral("VARCHAR"), 20);

        auto author = entity(*model, QStringLiteral("Author"));
        key(author, QStringLiteral("AUTHORID"));
        column(author, QStringLiteral("NAME"), QStringLiteral("VARCHAR"), 80);

        // The two foreign columns must be spelled like the keys of Document and Author, since
        // relate uses one name for both sides.
        link = entity(*model, QStringLiteral("Document_authors"));
        key(link, QStringLiteral("DOCUMENT_AUTHORSID"));
        column(link, QStringLiteral("DOCUMENTID"), QStringLiteral("INTEGER"));
        column(link, QStringLiteral("AUTHORID"), QStringLiteral("INTEGER"));

        // Relationships come after all the columns they join on. The three to-one relationships
        // match the three foreign keys in FixtureConstraints, in this order; the to-many
        // authorLinks adds none.
        relate(document, QStringLiteral("author"), author, QStringLiteral("AUTHORID"));
        relate(document, QStringLiteral("authorLinks"), link, QStringLiteral("DOCUMENTID"), true);
        relate(link, QStringLiteral("author"), author, QStringLiteral("AUTHORID"));
        relate(link, QStringLiteral("document"), document, QStringLiteral("DOCUMENTID"));

        // The views come last, so in the expected statements the tables they select from are
        // already created.
        extra(*model, QStringLiteral("Document"), QStringLiteral("DOCUMENTID"));
        extra(*model, QStringLiteral("Author"), QStringLiteral("AUTHORID"));
    }
};

// What the framework sends for the model on an empty schema, written out by hand.
inline const QStringList FixtureSchema = {
    "CREATE TABLE \"DOCUMENT\" (\"DOCUMENTID\" INTEGER NOT NULL,\"TITLE\" VARCHAR(80) NOT NULL,"
    "\"PRICE\" NUMERIC(10,2) ,\"TEXT\" CLOB ,\"PICTURE\" BLOB ,\"AGE\" INTERVAL YEAR TO MONTH ,"
    "\"DURATION\" INTERVAL DAY(2) TO SECOND(0) ,\"CREATED\" TIMESTAMP ,\"STARTS\" TIME(3) ,"
    "\"REVISED\" TIMESTAMP(6) ,\"READING\" INTERVAL DAY(4) TO SECOND(3) ,\"AUTHORID\" INTEGER )",
    "GRANT ALL PRIVILEGES ON \"DOCUMENT\" TO PUBLIC",
    "CREATE TABLE \"BOOK\" (\"DOCUMENTID\" INTEGER NOT NULL,\"ISBN\" VARCHAR(20) )",
    "GRANT ALL PRIVILEGES ON \"BOOK\" TO PUBLIC",
    "CREATE TABLE \"AUTHOR\" (\"AUTHORID\" INTEGER NOT NULL,\"NAME\" VARCHAR(80) )",
    "GRANT ALL PRIVILEGES ON \"AUTHOR\" TO PUBLIC",
    "CREATE TABLE \"DOCUMENT_AUTHORS\" (\"DOCUMENT_AUTHORSID\" INTEGER NOT NULL,\"DOCUMENTID\" "
    "INTEGER ,\"AUTHORID\" INTEGER )",
    "GRANT ALL PRIVILEGES ON \"DOCUMENT_AUTHORS\" TO PUBLIC",
    "CREATE VIEW \"DOCUMENT_EXTRA\" "
    "(\"DOCUMENT_EXTRAID\",\"OWNER\",\"GROUP\",\"USER_PRIVILEGES\",\"GROUP_PRIVILEGES\","
    "\"OTHER_PRIVILEGES\") AS SELECT "
    "\"DOCUMENTID\",USER,GROUP,PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM \"DOCUMENT\"",
    "GRANT ALL PRIVILEGES ON \"DOCUMENT_EXTRA\" TO PUBLIC",
    "CREATE VIEW \"AUTHOR_EXTRA\" "
    "(\"AUTHOR_EXTRAID\",\"OWNER\",\"GROUP\",\"USER_PRIVILEGES\",\"GROUP_PRIVILEGES\","
    "\"OTHER_PRIVILEGES\") AS SELECT "
    "\"AUTHORID\",USER,GROUP,PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM \"AUTHOR\"",
    "GRANT ALL PRIVILEGES ON \"AUTHOR_EXTRA\" TO PUBLIC",
};

// Primary keys of the four tables in model order, then the foreign keys; the two views get
// neither. Primary keys are checked at once, and foreign keys are deferred, so rows that refer to
// each other may be inserted in either order within a transaction.
inline const QStringList FixtureConstraints = {
    "ALTER TABLE \"DOCUMENT\" ADD PRIMARY KEY (\"DOCUMENTID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"BOOK\" ADD PRIMARY KEY (\"DOCUMENTID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"AUTHOR\" ADD PRIMARY KEY (\"AUTHORID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"DOCUMENT_AUTHORS\" ADD PRIMARY KEY (\"DOCUMENT_AUTHORSID\") NOT DEFERRABLE "
    "INITIALLY IMMEDIATE;",
    "ALTER TABLE \"DOCUMENT\" ADD FOREIGN KEY (\"Authorid\") REFERENCES \"AUTHOR\" (\"Authorid\") "
    "DEFERRABLE INITIALLY DEFERRED;",
    "ALTER TABLE \"DOCUMENT_AUTHORS\" ADD FOREIGN KEY (\"Authorid\") REFERENCES \"AUTHOR\" "
    "(\"Authorid\") DEFERRABLE INITIALLY DEFERRED;",
    "ALTER TABLE \"DOCUMENT_AUTHORS\" ADD FOREIGN KEY (\"Documentid\") REFERENCES \"DOCUMENT\" "
    "(\"Documentid\") DEFERRABLE INITIALLY DEFERRED;",
};

// What the meta controller sends as META on a database without meta tables: the two
// tables in the schema META, the five views over the compatibility views, then keys.
inline const QStringList MetaSchema = {
    "CREATE TABLE \"META\".\"_MODEL_\" (\"MODELID\" INTEGER NOT NULL,\"NAME\" VARCHAR(128) NOT "
    "NULL,"
    "\"DATABASEIDENT\" VARCHAR(128) NOT NULL,\"PROPERTYLIST\" BLOB ,\"DATE\" TIMESTAMP )",
    "GRANT ALL PRIVILEGES ON \"META\".\"_MODEL_\" TO PUBLIC",
    "CREATE TABLE \"META\".\"_PLATFORM_\" (\"PLATFORMID\" INTEGER NOT NULL,\"MODELID\" INTEGER ,"
    "\"PLATFORMIDENT\" INTEGER NOT NULL,\"CLASSESBUNDLE\" BLOB ,\"DATE\" TIMESTAMP )",
    "GRANT ALL PRIVILEGES ON \"META\".\"_PLATFORM_\" TO PUBLIC",
    "CREATE VIEW \"META\".\"_USER_\" (\"USER_ID\",\"USER_NAME\",\"PASSWORD\",\"DEFAULT_GROUP_ID\") "
    "AS SELECT "
    "\"USER_ID\",\"USER_NAME\",\"PASSWORD\",\"DEFAULT_GROUP_ID\" FROM "
    "\"INFORMATION_SCHEMA\".\"USERS\"",
    "GRANT ALL PRIVILEGES ON \"META\".\"_USER_\" TO PUBLIC",
    "CREATE VIEW \"META\".\"_GROUP_\" (\"GROUP_ID\",\"GROUP_NAME\") AS SELECT "
    "\"GROUP_ID\",\"GROUP_NAME\" "
    "FROM \"INFORMATION_SCHEMA\".\"GROUPS\"",
    "GRANT ALL PRIVILEGES ON \"META\".\"_GROUP_\" TO PUBLIC",
    "CREATE VIEW \"META\".\"_MEMBER_\" (\"GROUP_ID\",\"USER_ID\") AS SELECT "
    "\"GROUP_ID\",\"USER_ID\" "
    "FROM \"INFORMATION_SCHEMA\".\"GROUP_MEMBERS\"",
    "GRANT ALL PRIVILEGES ON \"META\".\"_MEMBER_\" TO PUBLIC",
    "CREATE VIEW \"META\".\"_TABLE_\" (\"TABLE_ID\",\"SCHEMA_NAME\",\"TABLE_NAME\") AS SELECT "
    "\"TABLE_ID\",\"SCHEMA_NAME\",\"TABLE_NAME\" FROM \"INFORMATION_SCHEMA\".\"TABLES\"",
    "GRANT ALL PRIVILEGES ON \"META\".\"_TABLE_\" TO PUBLIC",
    "CREATE VIEW \"META\".\"_ROW_PRIVILEGES_DEFAULTS_\" (\"TABLE_ID\",\"USER_ID\",\"MASK\") AS "
    "SELECT "
    "\"TABLE_ID\",\"USER_ID\",\"MASK\" FROM \"INFORMATION_SCHEMA\".\"ROW_PRIVILEGES_DEFAULTS\"",
    "GRANT ALL PRIVILEGES ON \"META\".\"_ROW_PRIVILEGES_DEFAULTS_\" TO PUBLIC",
};

// Only the two tables of MetaSchema take keys, not its five views. The single foreign key leads
// from a platform row to its model.
inline const QStringList MetaConstraints = {
    "ALTER TABLE \"META\".\"_MODEL_\" ADD PRIMARY KEY (\"MODELID\") NOT DEFERRABLE INITIALLY "
    "IMMEDIATE;",
    "ALTER TABLE \"META\".\"_PLATFORM_\" ADD PRIMARY KEY (\"PLATFORMID\") NOT DEFERRABLE INITIALLY "
    "IMMEDIATE;",
    "ALTER TABLE \"META\".\"_PLATFORM_\" ADD FOREIGN KEY (\"Modelid\") REFERENCES "
    "\"META\".\"_MODEL_\" (\"Modelid\") "
    "DEFERRABLE INITIALLY DEFERRED;",
};

} // namespace schematest
