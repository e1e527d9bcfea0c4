#include <persistence/testing/SchemaFixture.h>

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/foundation/Keelstone.h>
#include <persistence/sql/FBSQLFormatting.h>

using namespace channeltest;
using namespace schematest;
using keelstone::FBSQLFormatting;
using keelstone::FrontBaseTypes;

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
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    int views = 0;
    for (const auto &e : meta->entities()) {
        if (!e->isViewEntity())
            continue;
        ++views;
        SCOPED_TRACE(e->name().toStdString());
        const QString source = e->userInfo()->stringForKey(u"tableName");
        auto answer = extractAnswer(
            *ch, QStringLiteral("EXTRACT VIEW %1")
                     .arg(FBSQLFormatting::fullyQualifiedNameForViewSchema(source, QString())));
        ASSERT_TRUE(answer) << errorsOf(*ch);
        QStringList server;
        for (const core::Id &o : *arrayFor(answer, "COLUMNS")) {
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

// Removes the meta tables again, so that other cases of this program find the schema
// META as they left it.
struct DropMetaObjects
{
    FBDatabaseChannel &ch;
    ~DropMetaObjects()
    {
        ch.rollback();
        for (const char *view :
             {"_USER_", "_GROUP_", "_MEMBER_", "_TABLE_", "_ROW_PRIVILEGES_DEFAULTS_"})
            ch.executeSQL(
                QStringLiteral("DROP VIEW \"META\".\"%1\" CASCADE").arg(QLatin1String(view)));
        for (const char *table : {"_PLATFORM_", "_MODEL_"})
            ch.executeSQL(
                QStringLiteral("DROP TABLE \"META\".\"%1\" CASCADE").arg(QLatin1String(table)));
        ch.commit();
    }
};

// Securing the meta tables: the statements for the meta model run as META without
// destruction, and a second comparison then answers nothing, so that the meta tables are
// not made again at every login. The views show the server's users to the system user.
TEST(MetaModel, MetaSchemaSettles)
{
    auto meta = metaModel();
    ASSERT_TRUE(meta);
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    ASSERT_TRUE(ch->setPessimistic());
    ch->setSessionAuthorization(QStringLiteral("META"));
    EXPECT_EQ(ch->currentUser(), "META");
    const QString schema = QStringLiteral("META");
    DropMetaObjects cleanup{*ch};

    auto first = update(ch, schema, meta, false);
    EXPECT_EQ(joined(first), joined(MetaSchema));
    RUN_ALL(ch, texts(first));
    auto keys = constraints(ch, schema, meta);
    EXPECT_EQ(joined(keys), joined(MetaConstraints));
    RUN_AND_COMMIT(ch, keys);

    EXPECT_EQ(joined(update(ch, schema, meta, false)), "");
    EXPECT_EQ(joined(constraints(ch, schema, meta)), "");

    // Another schema's comparison passes the meta entities over.
    ch->setSessionAuthorizationSuperPassword(QStringLiteral("_SYSTEM"), QStringLiteral(""));
    EXPECT_EQ(ch->currentUser(), "_SYSTEM");
    EXPECT_EQ(joined(update(ch, QStringLiteral("_SYSTEM"), meta, false)), "");

    auto system = livetest::connectAs();
    ASSERT_TRUE(system);
    auto users = livetest::rowsOf(
        *system, QStringLiteral("SELECT \"USER_NAME\", \"PASSWORD\" FROM \"META\".\"_USER_\""));
    ASSERT_TRUE(users) << system->errorMetaData()->allErrorMessages().toStdString();
    QStringList names;
    for (qsizetype i = 0; i < users->count(); ++i) {
        names << core::textOf(livetest::cell(users, i, 0));
        const QString password = core::textOf(livetest::cell(users, i, 1));
        EXPECT_TRUE(password.isEmpty() || password == u"*") << password.toStdString();
    }
    EXPECT_TRUE(names.contains(u"_SYSTEM") && names.contains(u"META"))
        << names.join(u' ').toStdString();
    system->rollback();
}

} // namespace
