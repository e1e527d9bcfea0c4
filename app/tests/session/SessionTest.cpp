// The session: Open from the delegate, the object model and schema check, the window and its
// fetch pane, closing, the session's own refused save, the current author and its page.
#include "RecordingWindows.h"

#include <app/application/AppStrings.h>
#include <app/application/Controller.h>
#include <app/categories/CategoryController.h>
#include <app/session/AuthorPreferencesPageController.h>
#include <app/session/SessionController.h>
#include <app/testing/AppTesting.h>
#include <app/testing/SessionTesting.h>

#include <document/model/Category.h>
#include <document/settings/FBUserDefaults.h>
#include <document/signature/Author.h>
#include <document/testing/DocumentDatabase.h>
#include <document/testing/DocumentFixtures.h>

#include <interfacekit/base/Panelore.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/panels/PreferencesController.h>
#include <interfacekit/views/FBTableView.h>

#include <objectmodel/model/OBModel.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/app/Drawer.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using sessiontest::text;

using apptesting::SessionWorld;
using quillary::SessionController;

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Whether the database's schema "_SYSTEM" matches the object model.
bool schemaMatches(SessionController &session)
{
    return !session.metaController()->requiresModificationsAllowDestruction(
        session.obmodel()->propertyList(), false);
}

} // namespace

// The resource the sessions read is the document model's own object model.
TEST(Session, ObjectModelResourceIsTheDocumentModels)
{
    const QString path = core::Bundle::mainBundle()->pathForResourceOfType(
        core::InstallPaths::processName(), QStringLiteral("lumenforms"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(core::InstallPaths::processName() + QStringLiteral(".lumenforms")));
    EXPECT_EQ(fileText(path), fileText(documenttesting::objectModelPath()));
}

// Open on a fresh launcher makes "Veritome", logs in, offers the schema update and shows the
// window; the fetch pane comes with the 1.0 s perform. A second Open asks first; "No"
// changes nothing.
TEST(Session, OpenLogsInAndShowsTheWindow)
{
    SessionWorld world;
    ASSERT_TRUE(world.ok());
    const core::Ref<SessionController> session = world.open();
    ASSERT_TRUE(session);
    EXPECT_TRUE(schemaMatches(*session));
    ASSERT_TRUE(session->mainWin());
    EXPECT_EQ(session->mainWin()->title(), QStringLiteral("Veritome(_SYSTEM)"));
    // Nothing ran since Open returned: the pane waits for its perform.
    EXPECT_EQ(session->drawer->state(), ui::DrawerClosedState);
    EXPECT_EQ(session->displayGroup()->displayedObjects()->count(), 0);
    ui::testing::drainRunLoop();
    EXPECT_TRUE(session->mainWin()->isKeyWindow());
    ui::testing::snapshot(session->mainWin(), QStringLiteral("quillary_session"));
    ASSERT_TRUE(
        apptesting::waitFor([&] { return session->drawer->state() == ui::DrawerOpenState; }));
    EXPECT_EQ(session->displayGroup()->displayedObjects()->count(), 0);
    ui::testing::snapshot(session->mainWin(), QStringLiteral("quillary_session_fetchpane"));

    {
        ui::testing::AlertScript alerts;
        alerts.expect(QStringLiteral("New Connection"),
                      core::format(panelore::Panelore::localizedString(
                                       QStringLiteral("NewConnectionWarning")),
                                   apptesting::Veritome),
                      ui::AlertDefaultReturn);
        world.controller()->openDocument({});
    }
    EXPECT_EQ(world.database()->connectionControllers()->count(), 1);
    // Nothing was scheduled: the pane stays as it was through a whole second.
    bool toggled = false;
    apptesting::waitFor(
        [&] {
            toggled = toggled || session->drawer->state() != ui::DrawerOpenState;
            return toggled;
        },
        0.2);
    EXPECT_FALSE(toggled);
    session->shutdown();
}

// The schema check: a matching schema asks nothing; the system user declining the update
// gets no session; another user on a stale schema is refused with "SchemaIsNotUptodate";
// a missing resource raises "ModelCouldNotBeLoadedFromDisk". The next Open works after each.
TEST(Session, SchemaCheck)
{
    SessionWorld world;
    ASSERT_TRUE(world.ok());
    quillary::Controller *controller = world.controller();
    {
        ui::testing::ModalScript login;
        apptesting::scriptLogin(login, QStringLiteral("_SYSTEM"));
        ui::testing::AlertScript schema;
        schema.expect(core::InstallPaths::processName(), text("SchemaNeedsUpdate"),
                      ui::AlertAlternateReturn);
        controller->openDocument({});
    }
    ASSERT_TRUE(world.database());
    EXPECT_EQ(world.database()->connectionControllers()->count(), 0);
    ui::testing::drainRunLoop();
    const auto windows = ui::Application::sharedApplication()->windows();
    for (const core::Id &item : *windows)
        EXPECT_NE(core::cast<ui::Window>(item)->title(), QStringLiteral("Veritome(_SYSTEM)"));

    // The schema of a model of bookmarks alone, stored by the system user, and "ALICE".
    {
        const auto meta =
            panelore::FBMetaController::initWithHostDatabasePortUsernamePasswordDatabasePassword(
                QStringLiteral("localhost"), apptesting::Veritome, QString(),
                QStringLiteral("_SYSTEM"), QString(), QString());
        ASSERT_TRUE(meta);
        const auto bookmarks = core::Array::with({core::Id(core::Dictionary::with(
            {{QStringLiteral("name"), core::Id(core::str(QStringLiteral("Bookmark")))},
             {QStringLiteral("attributes"),
              core::Id(core::Array::with({core::Id(core::Dictionary::with(
                  {{QStringLiteral("name"), core::Id(core::str(QStringLiteral("user")))},
                   {QStringLiteral("category"), core::Id(core::str(QStringLiteral("Attribute")))},
                   {QStringLiteral("type"),
                    core::Id(core::str(QStringLiteral("String")))}}))}))}}))});
        EXPECT_TRUE(meta->setOBModelPropertyList(bookmarks));
        meta->addUser(QStringLiteral("ALICE"));
    }
    {
        LogCapture log;
        ui::testing::ModalScript login;
        apptesting::scriptLogin(login, QStringLiteral("ALICE"));
        ui::testing::AlertScript none;
        try {
            controller->openDocument({});
            ADD_FAILURE() << "no refusal";
        } catch (const core::Exception &refusal) {
            EXPECT_EQ(refusal.reason(), text("SchemaIsNotUptodate"));
        }
        EXPECT_TRUE(none.alerts().empty());
    }
    EXPECT_EQ(world.database()->connectionControllers()->count(), 0);

    // The system user updates it; then a matching schema asks nothing.
    const core::Ref<SessionController> session = world.open();
    ASSERT_TRUE(session);
    EXPECT_TRUE(schemaMatches(*session));
    const core::Ref<SessionController> again = world.login(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(again);
    const core::Ref<SessionController> alice = world.login(QStringLiteral("ALICE"));
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->mainWin()->title(), QStringLiteral("Veritome(ALICE)"));

    // A main bundle without the resource.
    QTemporaryDir prefix;
    const QString bundle = prefix.path() + QStringLiteral("/share/quillary/Applications/") +
                           core::InstallPaths::processName();
    ASSERT_TRUE(QDir().mkpath(bundle));
    QFile::copy(core::Bundle::mainBundle()->pathForResourceOfType(QStringLiteral("Localizable"),
                                                                  QStringLiteral("strings")),
                bundle + QStringLiteral("/Localizable.strings"));
    const QString missingText = text("ModelCouldNotBeLoadedFromDisk");
    ::setenv("QUILLARY_PREFIX", QFile::encodeName(prefix.path()).constData(), 1);
    QString reason;
    try {
        again->readModel();
    } catch (const core::Exception &refusal) {
        reason = refusal.reason();
    }
    ::unsetenv("QUILLARY_PREFIX");
    EXPECT_EQ(reason, missingText);
    alice->shutdown();
    again->shutdown();
    session->shutdown();
}

// The window closes only when every registered window agrees; then the windows shut down
// and the database controller lets the session go.
TEST(Session, ClosesWhenEveryWindowAgrees)
{
    SessionWorld world;
    ASSERT_TRUE(world.ok());
    sessiontest::RecordingLookup lookup;
    const core::Ref<SessionController> session = world.open();
    ASSERT_TRUE(session);
    session->newBook({});
    ASSERT_EQ(sessiontest::RecordingWindow::made().size(), 1u);
    const core::Ref<sessiontest::RecordingWindow> book = sessiontest::RecordingWindow::made()[0];
    book->mayClose = false;
    book->enableWindowClose();
    ui::Window *window = session->mainWin();
    ui::testing::drainRunLoop();
    window->performClose({});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(session->windowControllers()->count(), 1);
    book->mayClose = true;
    LogCapture log;
    window->performClose({});
    ui::testing::drainRunLoop();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("FBConnectionController shutdown")));
    EXPECT_EQ(session->windowControllers()->count(), 0);
    EXPECT_FALSE(book->editingContext());
    EXPECT_EQ(world.database()->connectionControllers()->count(), 0);
}

// A save of the session that the server refuses shows the server's text and leaves no
// collected text behind: the next refused save of another window shows only its own.
TEST(Session, RefusedSaveLeavesNoCollectedText)
{
    SessionWorld world;
    ASSERT_TRUE(world.ok());
    const core::Ref<SessionController> system = world.open();
    ASSERT_TRUE(system);
    const core::Ref<SessionController> alice = world.login(QStringLiteral("ALICE"));
    ASSERT_TRUE(alice);
    const QString refusal = QStringLiteral(
        "privilege violation\nDETAIL: No UPDATE privilege on this row\nSQLSTATE: 42501");

    // A category she may only read, in the session's own context.
    keelstone::FBEditingContext &context = *alice->editingContext();
    const auto mine =
        documenttesting::insert<tessaline::Category>(context, QStringLiteral("Category"));
    ASSERT_TRUE(mine);
    mine->setDenotation(QStringLiteral("Mine"));
    ASSERT_TRUE(alice->save());
    mine->setRLPPrivileges(0x1);
    context.commit();
    mine->setDenotation(QStringLiteral("Renamed"));
    EXPECT_TRUE(alice->mainWin()->isDocumentEdited());
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::InstallPaths::processName(), refusal, ui::AlertDefaultReturn);
        EXPECT_FALSE(alice->save());
    }
    EXPECT_EQ(keelstone::FBErrorManager::errorMessage(), QString());

    // Another window of hers: the category window on one she may only read.
    alice->editCategories({});
    auto *categories = dynamic_cast<quillary::CategoryController *>(alice->categoryController());
    ASSERT_TRUE(categories);
    categories->insert({});
    const auto other =
        core::cast<tessaline::Category>(categories->displayGroup()->selectedObject());
    ASSERT_TRUE(other);
    other->setDenotation(QStringLiteral("Other"));
    ASSERT_TRUE(categories->save());
    other->setRLPPrivileges(0x1);
    categories->editingContext()->commit();
    other->setDenotation(QStringLiteral("Other renamed"));
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::InstallPaths::processName(), refusal, ui::AlertDefaultReturn);
        EXPECT_FALSE(categories->save());
    }
    alice->shutdown();
    system->shutdown();
}

// The current author comes from the Author page's settings, the login's user without a
// name; the page is the ninth of the preferences window and writes when it resigns key.
TEST(Session, CurrentAuthorFromTheAuthorPage)
{
    SessionWorld world;
    ASSERT_TRUE(world.ok());
    const auto preferences = panelore::PreferencesController::sharedController();
    const std::vector<core::Id> &pages = preferences->pages();
    ASSERT_EQ(pages.size(), 9u);
    auto *page = dynamic_cast<quillary::AuthorPreferencesPageController *>(pages[8].get());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), text("Author"));

    const core::Ref<SessionController> session = world.open();
    ASSERT_TRUE(session);
    for (const QString &key : quillary::AuthorPreferencesPageController::keys())
        tessaline::FBUserDefaults::standardUserDefaults()->setObjectForKey({}, key);
    EXPECT_EQ(session->currentAuthor()->name(), QStringLiteral("_SYSTEM"));

    preferences->showMainWin({});
    ui::Window *window = preferences->mainWin();
    ASSERT_TRUE(window);
    ASSERT_TRUE(apptesting::waitFor([&] { return window->isKeyWindow(); }));
    preferences->popUp()->selectItemAtIndex(8);
    preferences->setContents(core::Id(preferences->popUp()));
    page->preferencesDidBecomeKey();
    const QStringList typed{QStringLiteral("Ada Writer"), QStringLiteral("Quill Press"),
                            QStringLiteral("To the reviewers"), QStringLiteral("1 Ink Lane")};
    for (size_t row = 0; row < 4; ++row) {
        window->makeFirstResponder(page->field(row));
        ui::testing::typeText(window, typed.at(qsizetype(row)));
    }
    window->makeFirstResponder(nullptr);
    ui::testing::snapshot(window, QStringLiteral("quillary_author_page"));
    window->orderOut(nullptr);
    preferences->windowDidResignKey({});
    const core::Ref<tessaline::Author> author = session->currentAuthor();
    EXPECT_EQ(author->name(), typed[0]);
    EXPECT_EQ(author->organization(), typed[1]);
    EXPECT_EQ(author->thanks(), typed[2]);
    EXPECT_EQ(author->address(), typed[3]);
    session->shutdown();
}
