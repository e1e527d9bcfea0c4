#pragma once

// What the live tests of the meta controller, the monitor and the sessions share: a
// launcher of the test's own (on its socket for "localhost", and when asked on a TCP port
// of 127.0.0.1 for the host "127.0.0.1:PORT"), user files in a private folder, broadcasts
// received, a fresh databases manager; waits on the run loop; the session class of the
// tests.
#include "PaneloreTestEnvironment.h"

#include <interfacekit/session/FBConnectionController.h>

#include <platform/dbclient/testing/TestLauncher.h>

#include <platform/ui/testing/Harness.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace ui {
class Window;
}

namespace panelorelive {

inline const QString Veritome = QStringLiteral("Veritome");

class Live
{
public:
    // With `network` the launcher listens on a TCP port too (its databases then take TCP
    // ports of the machine; the other tests keep to sockets).
    explicit Live(bool network = false);
    ~Live();
    Live(const Live &) = delete;
    Live &operator=(const Live &) = delete;

    [[nodiscard]] bool ok() const { return launcher.ok(); }
    // The host under which the launcher's TCP port is reached.
    [[nodiscard]] QString tcpHost() const;
    // A database made through the local launcher ("-create -rlpriv"); YES once it runs.
    bool createDatabase(const QString &name = Veritome);
    // Stops a database through the local launcher; YES once it is stopped.
    bool stopDatabase(const QString &name = Veritome);
    [[nodiscard]] int statusOf(const QString &name = Veritome) const;
    // Sets the launcher password through the local handler.
    bool setLauncherPassword(const QString &password);
    // A file of the test's folder.
    [[nodiscard]] QString path(const QString &name) const;
    // Statements run as "_SYSTEM" on the database, committed; the server's errors or "".
    std::string runAsSystem(const QStringList &statements, const QString &name = Veritome);
    // The first column of a query run as "_SYSTEM", as texts.
    QStringList column(const QString &query, const QString &name = Veritome);

    dbclient::testing::TestLauncher launcher;
    // The password of "_SYSTEM" that runAsSystem and column log in with.
    QString systemPassword;

private:
    QByteArray _dataHome;
    bool _hadDataHome = false;
};

// Runs the run loop until `done` answers YES, or a minute passed; answers `done`.
bool waitFor(const std::function<bool()> &done);

// Counts the pauses of the monitor's status waits while it lives.
class PauseCount
{
public:
    PauseCount();
    ~PauseCount();
    PauseCount(const PauseCount &) = delete;
    PauseCount &operator=(const PauseCount &) = delete;
    int count = 0;
};

// The property list of an object model of the classes named, each with one text attribute
// "text"; and a file of it as the application's resource holds it, {obmodel = (...)}.
QByteArray objectModelText(const QStringList &classes);
QString writeObjectModel(const QString &path,
                         const QStringList &classes = {QStringLiteral("Note")});

// The login panel answered: Return confirms the user shown (optionally after typing one
// and after a picture of the panel), Escape cancels.
void confirmLogin(ui::testing::ModalScript &script, const QString &typedUser = {},
                  const QString &snapshot = {});
void cancelLogin(ui::testing::ModalScript &script);

// The session class of the tests, registered as "PaneloreTestSession": it reads the object
// model from the file `modelPath()` names, as the application reads its resource, and a
// system session brings the schema in line when it differs. Its window is a plain one.
class TestSession : public panelore::FBConnectionController
{
    CORE_OBJECT(TestSession)
public:
    TestSession();
    ~TestSession() override;
    static QString &modelPath();

    bool readModel() override;
    void showMainWin() override;
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }

private:
    core::Ref<ui::Window> _mainWin;
};

inline const QString TestSessionClass = QStringLiteral("PaneloreTestSession");

} // namespace panelorelive
