#pragma once

// The world of a session test: the test's own launcher (ended with the test), a private
// data folder for the login panel's user lists, the application started in process, and
// "Veritome" made by the application's own Open with the users "_SYSTEM", "ALICE" and
// "BOB". Logins go through the scripted login panel with real typing.
#include <platform/dbclient/testing/TestLauncher.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace keelstone {
class FBEditingContext;
}

namespace panelore {
class FBDatabaseController;
}

namespace ui::testing {
class ModalScript;
}

namespace quillary {
class Controller;
class SessionController;
} // namespace quillary

namespace apptesting {

inline const QString Veritome = QStringLiteral("Veritome");

// Answers the next login panel as `user`, typed into the user field (empty password).
void scriptLogin(ui::testing::ModalScript &script, const QString &user);

class SessionWorld
{
public:
    SessionWorld();
    ~SessionWorld();
    SessionWorld(const SessionWorld &) = delete;
    SessionWorld &operator=(const SessionWorld &) = delete;

    [[nodiscard]] bool ok() const { return launcher.ok(); }
    [[nodiscard]] quillary::Controller *controller() const { return _controller; }

    // Open as the menu does: "Veritome" made and started, "_SYSTEM" logged in, the schema
    // update accepted; then "ALICE" and "BOB" are made. The fetch pane waits for its perform.
    // nil when any step failed.
    core::Ref<quillary::SessionController> open();
    // One more session on "Veritome" as the user ("New Connection" answered "Yes").
    core::Ref<quillary::SessionController> login(const QString &user);
    // The database controller of "Veritome"; nil before open.
    [[nodiscard]] panelore::FBDatabaseController *database() const;
    // A new context of the sessions' model, logged in as the system user: fixture rows are
    // saved through it. The caller shuts it down.
    [[nodiscard]] core::Ref<keelstone::FBEditingContext> systemContext() const;

    dbclient::testing::TestLauncher launcher;

private:
    quillary::Controller *_controller = nullptr; // not owned: the application's delegate
    QByteArray _dataHome;
    bool _hadDataHome = false;
};

} // namespace apptesting
