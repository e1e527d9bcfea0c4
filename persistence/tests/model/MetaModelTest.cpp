#include <persistence/testing/ModelFixture.h>

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/Keelstone.h>

#include <platform/core/system/Bundle.h>
#include <platform/core/values/Dictionary.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace modeltest;

namespace {

// The meta model as the library finds it: by name, in its own resources bundle.
Ref<FBModel> metaModel()
{
    Keelstone::initialize_Keelstone();
    return FBModel::initWithModelName(QStringLiteral("Meta"));
}

QString sourceFolder()
{
    return QStringLiteral(QUILLARY_SOURCE_DIR "/persistence/resources/Meta.eomodeld");
}

} // namespace

TEST(MetaModel, ReadByNameFromTheLibraryBundle)
{
    auto model = metaModel();
    ASSERT_TRUE(model);
    auto bundle = FBBundleExtension::resourcesBundleForKey(QStringLiteral("Keelstone"));
    ASSERT_TRUE(bundle);
    const QString path =
        bundle->pathForResourceOfType(QStringLiteral("Meta"), QStringLiteral("eomodeld"));
    ASSERT_FALSE(path.isNull());
    EXPECT_EQ(model->path(), path);
    EXPECT_EQ(model->adaptorName(), "FrontBase");
    // No login travels with the resource: the meta controller gives it.
    EXPECT_TRUE(model->connectionDictionary()->isEmpty());

    // The tables live in the schema META whatever the session's default schema; the views
    // show the compatibility views of the same columns.
    struct Expected
    {
        const char *entity;
        const char *externalName;
        const char *view; // the compatibility view shown; none for a table
        QStringList keys;
    };
    const Expected expected[] = {
        {"_Model_", "META._MODEL_", nullptr, {"modelId"}},
        {"_Platform_", "META._PLATFORM_", nullptr, {"platformId"}},
        {"_User_", "META._USER_", "INFORMATION_SCHEMA.USERS", {"userId"}},
        {"_Group_", "META._GROUP_", "INFORMATION_SCHEMA.GROUPS", {"groupId"}},
        {"_Member_", "META._MEMBER_", "INFORMATION_SCHEMA.GROUP_MEMBERS", {"groupId", "userId"}},
        {"_Table_", "META._TABLE_", "INFORMATION_SCHEMA.TABLES", {"tableId"}},
        {"_Row_Privileges_Defaults_",
         "META._ROW_PRIVILEGES_DEFAULTS_",
         "INFORMATION_SCHEMA.ROW_PRIVILEGES_DEFAULTS",
         {"tableId", "userId"}},
    };
    QStringList names;
    for (const Expected &x : expected) {
        SCOPED_TRACE(x.entity);
        names << QString::fromUtf8(x.entity);
        auto e = model->entityNamed(QString::fromUtf8(x.entity));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->externalName(), QString::fromUtf8(x.externalName));
        EXPECT_EQ(e->isViewEntity(), x.view != nullptr);
        EXPECT_EQ(e->userInfo()->stringForKey(u"tableName"),
                  x.view ? QString::fromUtf8(x.view) : QString());
        EXPECT_EQ(e->primaryKeyAttributeNames(), x.keys);
        for (const auto &a : e->attributes()) {
            SCOPED_TRACE(a->name().toStdString());
            EXPECT_EQ(a->columnName(), a->columnName().toUpper());
            EXPECT_EQ(a->valueClassName(), FrontBaseTypes::valueClassForType(a->externalType()));
            // A view column shows the column of the same name: the declarations match.
            if (x.view) {
                EXPECT_EQ(a->userInfo() ? a->userInfo()->stringForKey(u"identifier") : QString(),
                          a->columnName());
            }
            // Table keys are NOT NULL; a view key may be empty (a default for every user).
            if (!x.view && a->isPrimaryKey()) {
                EXPECT_FALSE(a->allowsNull());
            }
        }
        // Every join leads to the destination's key, so that the constraint update makes
        // a foreign key for each to-one between tables.
        for (const auto &r : e->relationships()) {
            SCOPED_TRACE(r->name().toStdString());
            ASSERT_TRUE(r->destinationEntity());
            if (r->isFlattened() || r->isToMany())
                continue;
            QStringList destination;
            for (const auto &d : r->destinationAttributes())
                destination << d->name();
            EXPECT_EQ(destination, r->destinationEntity()->primaryKeyAttributeNames());
        }
    }
    EXPECT_EQ(model->entityNames(), names);
}

// What the meta controller reads and writes, by key and key path.
TEST(MetaModel, HoldsTheKeysOfTheMetaController)
{
    auto model = metaModel();
    ASSERT_TRUE(model);
    struct Value
    {
        const char *entity;
        const char *keyPath;
        const char *valueClass;
    };
    const Value values[] = {
        {"_Model_", "name", "NSString"},
        {"_Model_", "databaseIdent", "NSString"},
        {"_Model_", "propertyList", "NSData"},
        {"_Model_", "date", "NSCalendarDate"},
        {"_Platform_", "platformIdent", "NSNumber"},
        {"_Platform_", "classesBundle", "NSData"},
        {"_Platform_", "date", "NSCalendarDate"},
        {"_Platform_", "model.name", "NSString"},
        {"_User_", "username", "NSString"},
        {"_User_", "password", "NSString"},
        {"_User_", "defaultGroup.groupName", "NSString"},
        {"_Group_", "groupName", "NSString"},
        {"_Group_", "users.username", "NSString"},
        {"_Row_Privileges_Defaults_", "table.tableName", "NSString"},
        {"_Row_Privileges_Defaults_", "user.username", "NSString"},
        {"_Row_Privileges_Defaults_", "mask", "NSNumber"},
    };
    for (const Value &v : values) {
        SCOPED_TRACE(std::string(v.entity) + " " + v.keyPath);
        auto e = model->entityNamed(QString::fromUtf8(v.entity));
        ASSERT_TRUE(e);
        auto a = e->attributeForDefinition(QString::fromUtf8(v.keyPath));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->valueClassName(), QString::fromUtf8(v.valueClass));
    }

    struct Relation
    {
        const char *entity;
        const char *name;
        const char *destination;
        bool toMany;
    };
    const Relation relations[] = {
        {"_Model_", "platforms", "_Platform_", true},
        {"_Platform_", "model", "_Model_", false},
        {"_User_", "defaultGroup", "_Group_", false},
        {"_Group_", "users", "_User_", true},
        {"_Row_Privileges_Defaults_", "table", "_Table_", false},
        {"_Row_Privileges_Defaults_", "user", "_User_", false},
    };
    for (const Relation &r : relations) {
        SCOPED_TRACE(std::string(r.entity) + " " + r.name);
        auto rel = model->entityNamed(QString::fromUtf8(r.entity))
                       ->relationshipNamed(QString::fromUtf8(r.name));
        ASSERT_TRUE(rel);
        ASSERT_TRUE(rel->destinationEntity());
        EXPECT_EQ(rel->destinationEntity()->name(), QString::fromUtf8(r.destination));
        EXPECT_EQ(rel->isToMany(), r.toMany);
    }
    // A group's users come through its memberships.
    EXPECT_EQ(model->entityNamed("_Group_")->relationshipNamed("users")->definition(),
              "members.user");
    // Storing a classes bundle adds the platform to both sides; deleting the model row
    // takes its platforms along.
    auto platforms = model->entityNamed("_Model_")->relationshipNamed("platforms");
    EXPECT_EQ(platforms->inverseRelationship(),
              model->entityNamed("_Platform_")->relationshipNamed("model"));
    EXPECT_EQ(platforms->deleteRule(), FBDeleteRuleCascade);
    EXPECT_TRUE(platforms->ownsDestination());
    // The stored model is found by its name, and is never made without one.
    EXPECT_FALSE(model->entityNamed("_Model_")->attributeNamed("name")->allowsNull());
    EXPECT_FALSE(model->entityNamed("_Model_")->attributeNamed("databaseIdent")->allowsNull());

    // The converter's reading of view entities alone (tables ignored) finds the five views.
    auto views = FBModel::initWithModelName(QStringLiteral("Meta"), true);
    ASSERT_TRUE(views);
    EXPECT_EQ(views->entityNames(), QStringList({"_User_", "_Group_", "_Member_", "_Table_",
                                                 "_Row_Privileges_Defaults_"}));
}

// The folder is kept exactly as the model writer writes it, so that a model written by
// the library and this resource never drift apart in form.
TEST(MetaModel, FolderIsWhatTheWriterWrites)
{
    auto model = FBModel::initWithPath(sourceFolder());
    ASSERT_TRUE(model);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString written = dir.path() + QStringLiteral("/Meta.eomodeld");
    ASSERT_TRUE(model->writeToFile(written));
    const QStringList files = QDir(sourceFolder()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(QDir(written).entryList(QDir::Files, QDir::Name), files);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile kept(sourceFolder() + u'/' + name);
        QFile again(written + u'/' + name);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(kept.readAll()), QString::fromUtf8(again.readAll()));
    }
}
