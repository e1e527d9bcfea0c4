/*
 * Checks a model in two roles: as a registry that finds entities by name and refuses a second one
 * of the same name, and as the keeper of the connection settings in one dictionary. Each test
 * builds its own model, so no model state passes between tests. The resource bundle registered
 * under the key "Keelstone" is shared instead, and the last test swaps it and must put it back.
 * Refusals are compared as text of the form "name: reason", which raised returns.
 */
#include <persistence/testing/ModelFixture.h>

#include <persistence/model/FBAction.h>
#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/Keelstone.h>

#include <platform/core/system/Bundle.h>
#include <platform/core/values/Dictionary.h>

#include <QFile>
#include <QTemporaryDir>

using namespace modeltest;

TEST(FBModel, HoldsEntitiesByName)
{
    FolderModel m;
    EXPECT_EQ(m.model->entityNamed("Folder"), m.folder);
    EXPECT_EQ(m.folder->model(), m.model.get());
    EXPECT_EQ(m.model->entityNamed("Nothing"), nullptr);
    EXPECT_EQ(m.model->entityNames(),
              QStringList({"Folder", "FolderFile", "ImageFile", "FileFormat", "FileVersion"}));

    // Only the name is repeated, the second argument differs, so the name alone decides the clash.
    // The refusal must leave both sides as they were: the first Folder stays registered and the
    // newcomer gets no model.
    auto second = entity("Folder", "OTHER");
    EXPECT_EQ(raised([&] { m.model->addEntity(second); }),
              "NSInternalInconsistencyException: An entity named Folder exists already.");
    EXPECT_EQ(m.model->entityNamed("Folder"), m.folder);
    EXPECT_EQ(second->model(), nullptr);

    // Removing the references leaves the entity itself registered. Only removeEntity takes it out
    // and clears its pointer to the model, so four of the five entities remain.
    m.model->removeEntityAndReferences(m.format);
    EXPECT_EQ(m.model->entityNamed("FileFormat"), m.format);
    m.model->removeEntity(m.format);
    EXPECT_EQ(m.model->entityNamed("FileFormat"), nullptr);
    EXPECT_EQ(m.format->model(), nullptr);
    EXPECT_EQ(m.model->entities().size(), 4u);
}

TEST(FBModel, TableEntitiesLeaveViewsOut)
{
    FBModel model;
    auto view = entity("Extra", "EXTRA");
    // What makes this entity a view is the user info entry "kind" with the value "view"; an entity
    // without it counts as a table.
    view->setUserInfo(core::Dictionary::with({{"kind", core::str("view")}}));
    model.addEntity(view);
    EXPECT_TRUE(model.tableEntities().empty());
    model.addEntity(entity("Table", "TABLE"));
    ASSERT_EQ(model.tableEntities().size(), 1u);
    EXPECT_EQ(model.tableEntities().front()->name(), "Table");
}

TEST(FBModel, ConnectionDictionaryEntries)
{
    FBModel model;
    model.setSessionName("s1");
    // The arguments run host, database, port, user name, password, database password. With a null
    // database, databaseOrPort falls back to the port, here "20020".
    model.setHostDatabasePortUsernamePasswordDatabasePassword("h", QString(), "20020", "u", "p",
                                                              "dp");
    EXPECT_EQ(model.host(), "h");
    EXPECT_TRUE(model.database().isNull());
    EXPECT_EQ(model.databaseOrPort(), "20020");
    EXPECT_EQ(model.username(), "u");
    EXPECT_EQ(model.connectionDictionary()->stringForKey(u"sessionName"), "s1");

    // A null argument removes the entry left by the previous call, so "20020" and "p" must not
    // survive. The session name is no argument of this setter and keeps its value "s1".
    model.setHostDatabasePortUsernamePasswordDatabasePassword("h", "Veritome", QString(), "u",
                                                              QString(), "");
    EXPECT_TRUE(model.port().isNull());
    EXPECT_EQ(model.connectionDictionary()->objectForKey("port"), nullptr);
    EXPECT_EQ(model.connectionDictionary()->objectForKey("password"), nullptr);
    EXPECT_EQ(model.connectionDictionary()->stringForKey(u"databasePassword"), "");
    EXPECT_EQ(model.databaseOrPort(), "Veritome");
    EXPECT_EQ(model.connectionDictionary()->stringForKey(u"sessionName"), "s1");

    // After six nulls only the session name is left. Two entries are then added and the session
    // name is removed by a null, which gives the count of 2 below.
    model.setHostDatabasePortUsernamePasswordDatabasePassword(QString(), QString(), QString(),
                                                              QString(), QString(), QString());
    EXPECT_TRUE(model.databaseOrPort().isNull());
    model.setUserName("anna");
    model.setPassword("pw");
    model.setSessionName(QString());
    EXPECT_EQ(model.connectionDictionary()->count(), 2);
    EXPECT_EQ(model.username(), "anna");
}

TEST(FBModel, SetConnectionDictionaryCopiesTheEntries)
{
    FBModel model;
    auto own = model.connectionDictionary();
    auto given =
        core::MutableDictionary::with({{"hostName", core::str("a")}, {"userName", core::str("b")}});
    // The entries are copied into the dictionary the model already has, so a pointer taken earlier
    // stays valid and later edits of the given dictionary have no effect.
    model.setConnectionDictionary(given);
    given->setObjectForKey(core::str("changed"), QStringLiteral("hostName"));
    given->removeObjectForKey(u"userName");
    EXPECT_EQ(model.host(), "a");
    EXPECT_EQ(model.username(), "b");
    EXPECT_EQ(model.connectionDictionary(), own);
    // Through the model's own dictionary the model changes.
    own->setObjectForKey(core::str("c"), QStringLiteral("hostName"));
    EXPECT_EQ(model.host(), "c");
    // Source and target are the same dictionary here. Emptying the target before copying would
    // lose the host name "c".
    model.setConnectionDictionary(own);
    EXPECT_EQ(model.host(), "c");
    model.setConnectionDictionary(nullptr);
    EXPECT_EQ(model.connectionDictionary()->count(), 0);
}

TEST(FBModel, ClashTextsComeFromTheLibrarysStringTable)
{
    // The library's own table, once the library has registered its bundle.
    Keelstone::initialize_Keelstone();
    ASSERT_TRUE(FBBundleExtension::resourcesBundleForKey("Keelstone"));
    FolderModel m;
    EXPECT_EQ(raised([&] { m.model->addEntity(entity("Folder", "F")); }),
              "NSInternalInconsistencyException: An entity named Folder exists already.");
    EXPECT_EQ(raised([&] { m.folder->addAttribute(column("name", "N")); }),
              "NSInternalInconsistencyException: A property named name exists already in the "
              "entity Folder.");

    // Another table under the library's key; a translation whose placeholders do not fit
    // its arguments gives way to the English text.
    QTemporaryDir dir;
    // The bundle is opened on this folder below, so the table lies directly in it under the name
    // Localizable.strings.
    QFile table(dir.path() + "/Localizable.strings");
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("\"EntityExistsMessage\" = \"Entity %@ twice.\";\n"
                "\"PropertyExistsMessage\" = \"Property %d twice.\";\n");
    // Closing writes the buffered text to disk before the bundle reads the table.
    table.close();
    auto original = FBBundleExtension::resourcesBundleForKey("Keelstone");
    FBBundleExtension::registerResourceBundleForKey(core::Bundle::bundleWithPath(dir.path()),
                                                    "Keelstone");
    // The same clash gave the library's text a moment ago, so the message is looked up at each
    // raise and follows the bundle registered at that time.
    EXPECT_EQ(raised([&] { m.model->addEntity(entity("Folder", "F")); }),
              "NSInternalInconsistencyException: Entity Folder twice.");
    EXPECT_EQ(raised([&] { m.folder->addAttribute(column("name", "N")); }),
              "NSInternalInconsistencyException: A property named name exists already in the "
              "entity Folder.");
    // The first addAction succeeds although Folder has an attribute called "name", so actions do
    // not clash with attributes. Only the second one raises, with the same message as for
    // properties.
    auto action = core::make<FBAction>();
    action->setName("name");
    m.folder->addAction(action);
    EXPECT_EQ(raised([&] { m.folder->addAction(action); }),
              "NSInternalInconsistencyException: A property named name exists already in the "
              "entity Folder.");
    // Without this, later tests in the process would read their messages from a temporary folder
    // that is deleted when dir goes out of scope.
    FBBundleExtension::registerResourceBundleForKey(original, "Keelstone");
}
