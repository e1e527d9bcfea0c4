/*
 * Drives the login panel of ConnectController, the user list files behind it, and logins that must
 * end without a session. A ModalScript is filled before the call that opens the panel, and its
 * steps run while that call is still waiting for an answer. The tests get the panel from
 * ConnectController::controller(), which one script also calls in the middle of a login, so it has
 * to be one shared object whose settings carry over between uses. UserFiles points the data folder
 * at a temporary one, so it must exist before user list paths are asked for.
 */
#include "../PaneloreLive.h"

#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/session/ConnectController.h>

#include <platform/dbclient/client/FBExecHandler.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tests/support/Printers.h>

#include <cstdlib>

using namespace panelorelive;
using panelore::ConnectController;

namespace {

// The user files of these tests lie in a folder of their own.
class UserFiles
{
public:
    // _folder is ready before this body runs, as members are initialised first, so its path can go
    // straight into the environment.
    UserFiles()
    {
        const char *old = std::getenv("XDG_DATA_HOME");
        _had = old != nullptr;
        // Copied, because the pointer from getenv may no longer hold once setenv has changed the
        // variable.
        _old = old ? QByteArray(old) : QByteArray();
        ::setenv("XDG_DATA_HOME", _folder.path().toLocal8Bit().constData(), 1);
    }
    // A variable that was not set before is removed again instead of being left empty. The
    // temporary folder is deleted after this body, when its member is destroyed.
    ~UserFiles()
    {
        if (_had)
            ::setenv("XDG_DATA_HOME", _old.constData(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    UserFiles(const UserFiles &) = delete;
    UserFiles &operator=(const UserFiles &) = delete;

private:
    QTemporaryDir _folder;
    QByteArray _old;
    bool _had = false;
};

// Creates the folders on the way and replaces an earlier list. A failed ASSERT leaves only this
// helper, and the calling test goes on; the content is flushed when file goes out of scope.
void writeUsers(const QString &path, const QByteArray &list)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(list);
}

QStringList comboItems(ui::ComboBox *box)
{
    QStringList out;
    for (long i = 0; i < box->numberOfItems(); ++i)
        out << core::textOf(box->itemObjectValueAtIndex(i));
    return out;
}

// The panel offers the database's users in the file's order (the first selected), or the
// system user alone and fixed; the pop-up and its label follow the database text.
TEST(ConnectController, PanelOffersTheRememberedUsers)
{
    UserFiles files;
    auto login = ConnectController::controller();
    ASSERT_TRUE(login->panel() && login->userNameComboBox() && login->usePopUp());
    // The null port matters: the same database text is read differently when a port comes with it,
    // as the address table below shows.
    login->setHostDatabasePort(QStringLiteral("localhost"), Veritome, QString());
    // Written after the host and database are set, so the panel has to pick the list up later than
    // that.
    writeUsers(ConnectController::userListPath(Veritome, QStringLiteral("localhost")),
               "(ALICE, \"_SYSTEM\", bob)");
    struct Case
    {
        bool forced;
        QString selected;
        bool enabled;
    };
    // The combo box lists all three names in both cases. Forcing the system user changes only the
    // selected name, from ALICE to _SYSTEM, and disables the box.
    for (const Case &c : {Case{false, QStringLiteral("ALICE"), true},
                          Case{true, QStringLiteral("_SYSTEM"), false}}) {
        SCOPED_TRACE(c.forced);
        login->forceSystem(c.forced);
        ui::testing::ModalScript script;
        script.then([&](ui::Window *window) {
            ui::ComboBox *box = login->userNameComboBox();
            EXPECT_EQ(comboItems(box),
                      (QStringList{QStringLiteral("ALICE"), QStringLiteral("_SYSTEM"),
                                   QStringLiteral("bob")}));
            EXPECT_EQ(box->stringValue(), c.selected);
            EXPECT_EQ(box->isEnabled(), c.enabled);
            // The password field must be empty at each opening, also at the second one on the same
            // panel.
            EXPECT_EQ(login->userPasswordField()->stringValue(), QString());
            // Escape cancels the panel, and runModal then answers false.
            ui::testing::typeKey(window, Qt::Key_Escape, 0, QStringLiteral("\x1b"));
        });
        EXPECT_FALSE(login->runModal());
    }
    // The controller is shared, so the forced user is switched off again before it is used
    // further.
    login->forceSystem(false);

    struct Address
    {
        QString database;
        QString port;
        QString label;
        QString field;
        bool byName;
    };
    // Digits alone count as a port: "4711" without a port is shown under "Port:". With the port
    // 5432 beside it the same "4711" is a database name, and the field shows the name, not the
    // port. An empty database text leaves the port to be shown.
    const Address addresses[] = {
        {QStringLiteral("4711"), QString(), QStringLiteral("Port:"), QStringLiteral("4711"), false},
        {Veritome, QString(), QStringLiteral("Database name:"), Veritome, true},
        {QString(), QStringLiteral("5432"), QStringLiteral("Port:"), QStringLiteral("5432"), false},
        {QStringLiteral("4711"), QStringLiteral("5432"), QStringLiteral("Database name:"),
         QStringLiteral("4711"), true},
    };
    for (const Address &a : addresses) {
        SCOPED_TRACE(a.database.toStdString() + "/" + a.port.toStdString());
        login->setHostDatabasePort(QStringLiteral("localhost"), a.database, a.port);
        EXPECT_EQ(login->useLabel()->stringValue(), a.label);
        EXPECT_EQ(login->databaseNamePortField()->stringValue(), a.field);
        EXPECT_EQ(login->usesDatabaseName(), a.byName);
    }
    // The pop-up chosen by the user: the label follows and the field is emptied.
    login->usePopUp()->selectItemAtIndex(1);
    // Calls the action directly with the pop-up as sender. The field still holds "4711" from the
    // last address, taken there as a name, and must not survive as a port.
    login->usePopUpClicked(core::Id(login->usePopUp()));
    EXPECT_EQ(login->useLabel()->stringValue(), QStringLiteral("Port:"));
    EXPECT_EQ(login->databaseNamePortField()->stringValue(), QString());
}

// Whatever the host and database texts hold, the user list file lies in its folder.
TEST(ConnectController, UserListFileStaysInItsFolder)
{
    UserFiles files;
    const QString folder = core::InstallPaths::userDataFolder() + QStringLiteral("/FrontBase");
    struct Case
    {
        QString database;
        QString host;
        QString file;
    };
    // The file is named database_host.users with each part encoded on its own. "/" becomes %2F,
    // "%" becomes %25, a blank %20, and é its two UTF-8 bytes %C3%A9, while the colon stays. Dots
    // stay within a longer text, as in "..%2Fx", but a part that is just "." or ".." has them
    // encoded too.
    const Case cases[] = {
        {Veritome, QStringLiteral("localhost"), QStringLiteral("Veritome_localhost.users")},
        {QStringLiteral("54320"), QStringLiteral("127.0.0.1:20021"),
         QStringLiteral("54320_127.0.0.1:20021.users")},
        {Veritome, QStringLiteral("../x"), QStringLiteral("Veritome_..%2Fx.users")},
        {Veritome, QStringLiteral("a/b"), QStringLiteral("Veritome_a%2Fb.users")},
        {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("%2E%2E_%2E.users")},
        {QStringLiteral("D\u00e9j\u00e0 vu"), QStringLiteral("h%st"),
         QStringLiteral("D%C3%A9j%C3%A0%20vu_h%25st.users")},
    };
    for (const Case &c : cases) {
        const QString path = ConnectController::userListPath(c.database, c.host);
        EXPECT_EQ(path, folder + QLatin1Char('/') + c.file);
        // Asks Qt for the parent folder, so a slash left in the name would show up as a deeper
        // path.
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
    }

    // The panel writes there: the typed user first, no password anywhere in the file.
    auto login = ConnectController::controller();
    login->forceSystem(false);
    login->setHostDatabasePort(QStringLiteral("a/b"), Veritome, QString());
    ui::testing::ModalScript script;
    script.then([&](ui::Window *window) {
        window->makeFirstResponder(login->userNameComboBox());
        // Selects what the box already holds, so the typing replaces it instead of adding to it.
        ui::testing::typeKey(window, Qt::Key_A, ui::CommandKeyMask);
        ui::testing::typeText(window, QStringLiteral("ada"));
        window->makeFirstResponder(login->userPasswordField());
        ui::testing::typeText(window, QStringLiteral("pw-of-ada"));
        // Return confirms the panel, which makes runModal answer true.
        ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
    });
    ASSERT_TRUE(login->runModal());
    // The login uses the name in capitals, while the list below keeps "ada" as it was typed.
    EXPECT_EQ(login->username(), QStringLiteral("ADA"));
    EXPECT_EQ(login->password(), QStringLiteral("pw-of-ada"));
    const QString path = ConnectController::userListPath(Veritome, QStringLiteral("a/b"));
    // There was no list for this host and database before, yet _SYSTEM follows the typed name.
    EXPECT_EQ(ConnectController::readUserList(path),
              (QStringList{QStringLiteral("ada"), QStringLiteral("_SYSTEM")}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("pw-of-ada"));
    // The new list is the only file in the folder: the path checks above created nothing, and
    // saving leaves no second file behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

// A cancelled login makes no session and shows nothing; a login by port on a stopped
// database makes none either.
TEST(ConnectController, CancelledAndPortLoginsMakeNoSession)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    TestSession::modelPath() = writeObjectModel(live.path(QStringLiteral("model.plist")));
    ASSERT_TRUE(live.stopDatabase());
    auto controller =
        panelore::FBDatabasesManager::sharedManager()->databaseControllerForDatabaseHost(
            Veritome, QStringLiteral("localhost"));
    ASSERT_TRUE(controller);
    {
        // No alert is announced to this script, as cancelling should not bring one up.
        ui::testing::AlertScript none;
        ui::testing::ModalScript script;
        cancelLogin(script);
        EXPECT_FALSE(controller->newConnectionController());
    }
    {
        ui::testing::AlertScript none;
        ui::testing::ModalScript script;
        script.then([](ui::Window *window) {
            // Fetched inside the step, because newConnectionController is the one that opens the
            // panel and the test holds no reference to it.
            auto login = ConnectController::controller();
            // Item 1 is the port entry. Its action is called by hand so that the typed number is
            // taken as a port and not as a name.
            login->usePopUp()->selectItemAtIndex(1);
            login->usePopUpClicked(core::Id(login->usePopUp()));
            window->makeFirstResponder(login->databaseNamePortField());
            ui::testing::typeText(window, QStringLiteral("54320"));
            ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
        });
        EXPECT_FALSE(controller->newConnectionController());
    }
    // Neither attempt may leave a half-made session in the controller's list.
    EXPECT_TRUE(controller->connectionControllers()->isEmpty());
    // Still 0, the stopped state: neither login started the database.
    EXPECT_EQ(live.statusOf(), 0);
}

// The kit's interface files and classes of sessions resolve by name.
TEST(ConnectController, InterfaceFilesAndClassesResolve)
{
    // Looks the classes up by their run-time names, which the compiler cannot check; a renamed or
    // unregistered class shows up only here.
    for (const char *name : {"ConnectController", "FBConnectionController", "FBWindowController",
                             "FBMetaController", "FBDatabasesManager", "FBHostController",
                             "FBDatabaseController", "GetExecPasswordController"})
        EXPECT_TRUE(core::Class::named(QString::fromLatin1(name))) << name;
    const QStringList names = ui::NibRegistry::names();
    EXPECT_TRUE(names.contains(QStringLiteral("Connect")));
    EXPECT_TRUE(names.contains(QStringLiteral("GetExecPassword")));
    // Empty lists mean that the registered interface files leave no name unresolved, and that no
    // two classes were registered under the same name.
    EXPECT_EQ(ui::NibRegistry::unresolvedNames(), QStringList());
    EXPECT_EQ(core::detail::classRegistrationCollisions(), QStringList());
}

} // namespace
