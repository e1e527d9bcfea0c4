#include "SchemaComparison.h"

#include <persistence/foundation/Keelstone.h>

using namespace schematest;
using namespace livetest;

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new LiveEnvironment);

core::Ref<FBModel> metaModel()
{
    keelstone::Keelstone::initialize_Keelstone();
    return FBModel::initWithModelName(QStringLiteral("Meta"));
}

// A column as EXTRACT states it: name, type, width (a precision stands there for types
// that take one) and scale.
QString declaration(const QString &name, const QString &type, int width, int scale)
{
    return QStringLiteral("%1 %2(%3,%4)").arg(name, type).arg(width).arg(scale);
}

QString declaration(const FBAttribute &a)
{
    const QString &t = a.externalType();
    const int width = FrontBaseTypes::hasPrecision(t) ? int(a.precision())
                      : FrontBaseTypes::hasWidth(t)   ? int(a.width())
                                                      : 0;
    return declaration(a.columnName(), t, width, FrontBaseTypes::hasScale(t) ? a.scale() : 0);
}

// Each meta view shows every column of its compatibility view, declared as the server
// declares it there; the views made from the model then carry the same declarations, and
// the comparison of the META schema finds nothing to change.
TEST(MetaModel, ViewsDeclareTheCompatibilityColumns)
{
    auto meta = metaModel();
    ASSERT_TRUE(meta);
    auto c = connectAs();
    ASSERT_TRUE(c);
    Channel ch(*c);
    int views = 0;
    for (const auto &e : meta->entities()) {
        if (!e->isViewEntity())
            continue;
        ++views;
        SCOPED_TRACE(e->name().toStdString());
        const QString source = e->userInfo()->stringForKey(u"tableName");
        auto answer = ch.extract(
            QStringLiteral("EXTRACT VIEW %1")
                .arg(FBSQLFormatting::fullyQualifiedNameForViewSchema(source, QString())));
        ASSERT_TRUE(answer) << c->errorMetaData()->allErrorMessages().toStdString();
        QStringList server;
        for (const core::Id &o : *arrayFor(*answer, "COLUMNS")) {
            auto column = core::cast<core::Dictionary>(o);
            server << declaration(column->stringForKey(u"NAME"), column->stringForKey(u"DATATYPE"),
                                  core::textOf(column->objectForKey("WIDTH")).toInt(),
                                  core::textOf(column->objectForKey("SCALE")).toInt());
        }
        QStringList model;
        for (const auto &a : e->attributes())
            model << declaration(*a);
        EXPECT_EQ(model.join(u'\n').toStdString(), server.join(u'\n').toStdString());
    }
    EXPECT_EQ(views, 5);
}

// What the meta controller sends as META on a database without meta tables: the two
// tables in the schema META, the five views over the compatibility views, then keys.
const QStringList MetaSchema = {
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

const QStringList MetaConstraints = {
    "ALTER TABLE \"META\".\"_MODEL_\" ADD PRIMARY KEY (\"MODELID\") NOT DEFERRABLE INITIALLY "
    "IMMEDIATE;",
    "ALTER TABLE \"META\".\"_PLATFORM_\" ADD PRIMARY KEY (\"PLATFORMID\") NOT DEFERRABLE INITIALLY "
    "IMMEDIATE;",
    "ALTER TABLE \"META\".\"_PLATFORM_\" ADD FOREIGN KEY (\"Modelid\") REFERENCES "
    "\"META\".\"_MODEL_\" (\"Modelid\") "
    "DEFERRABLE INITIALLY DEFERRED;",
};

// Removes the meta tables again, so that other cases of this program find the schema
// META as they left it.
struct DropMetaObjects
{
    dbclient::FBDatabaseConnection &c;
    ~DropMetaObjects()
    {
        c.rollback();
        for (const char *view :
             {"_USER_", "_GROUP_", "_MEMBER_", "_TABLE_", "_ROW_PRIVILEGES_DEFAULTS_"})
            if (c.executeDirectSQL(
                     QStringLiteral("DROP VIEW \"META\".\"%1\" CASCADE").arg(QLatin1String(view)))
                    ->errorsFound())
                c.rollback();
        for (const char *table : {"_PLATFORM_", "_MODEL_"})
            if (c.executeDirectSQL(
                     QStringLiteral("DROP TABLE \"META\".\"%1\" CASCADE").arg(QLatin1String(table)))
                    ->errorsFound())
                c.rollback();
        c.commit();
    }
};

// Securing the meta tables: the statements for the meta model run as META without
// destruction, and a second comparison then answers nothing, so that the meta tables are
// not made again at every login. The views show the server's users to the system user.
TEST(MetaModel, MetaSchemaSettles)
{
    auto meta = metaModel();
    ASSERT_TRUE(meta);
    auto c = connectAs();
    ASSERT_TRUE(c);
    ASSERT_NO_FATAL_FAILURE(becomeUser(*c, QStringLiteral("META")));
    const QString schema = QStringLiteral("META");
    const FBModel &model = *meta;
    Channel ch(*c);
    DropMetaObjects cleanup{*c};

    auto first = statementsToUpdateSchema(ch, schema, model, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(joined(first), MetaSchema.join(QLatin1Char('\n')).toStdString());
    ASSERT_NO_FATAL_FAILURE(run(*c, *first));
    auto constraints = statementsToUpdateConstraints(ch, schema, model);
    EXPECT_EQ(joined(constraints), MetaConstraints.join(QLatin1Char('\n')).toStdString());
    ASSERT_TRUE(constraints);
    ASSERT_NO_FATAL_FAILURE(run(*c, *constraints));

    EXPECT_EQ(joined(statementsToUpdateSchema(ch, schema, model, false)), std::string());
    EXPECT_EQ(joined(statementsToUpdateConstraints(ch, schema, model)), std::string());

    // Another schema's comparison passes the meta entities over.
    EXPECT_EQ(joined(statementsToUpdateSchema(ch, QStringLiteral("_SYSTEM"), model, false)),
              std::string());

    auto system = connectAs();
    ASSERT_TRUE(system);
    auto users = rowsOf(
        *system, QStringLiteral("SELECT \"USER_NAME\", \"PASSWORD\" FROM \"META\".\"_USER_\""));
    ASSERT_TRUE(users) << system->errorMetaData()->allErrorMessages().toStdString();
    QStringList names;
    for (qsizetype i = 0; i < users->count(); ++i) {
        names << core::textOf(cell(users, i, 0));
        const QString password = core::textOf(cell(users, i, 1));
        EXPECT_TRUE(password.isEmpty() || password == u"*") << password.toStdString();
    }
    EXPECT_TRUE(names.contains(u"_SYSTEM") && names.contains(u"META"))
        << names.join(u' ').toStdString();
    system->rollback();
}

} // namespace
