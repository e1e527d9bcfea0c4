#pragma once

// What the application's tests share: the application started in process as the program
// starts it ("MainMenu" built with the application as owner, then the start-up), once per
// test program.
#include <interfacekit/session/FBConnectionController.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <functional>
#include <utility>

namespace quillary {
class Controller;
}

namespace ui {
class Menu;
class MenuItem;
class Window;
} // namespace ui

namespace apptesting {

// Builds "MainMenu" and finishes launching without paths, the first time; the delegate.
quillary::Controller *startApplication();

// Runs the run loop until `done` answers YES, or `seconds` passed; answers `done`.
bool waitFor(const std::function<bool()> &done, double seconds = 60);

// The session class of the tests, registered as "QuillaryTestSession": it reads Tessaline's
// object model as the application reads its resource, and a system session brings the
// schema in line. Its window is a plain one.
class TestSession : public panelore::FBConnectionController
{
    CORE_OBJECT(TestSession)
public:
    TestSession();
    ~TestSession() override;

    bool readModel() override;
    void showMainWin() override;
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }

private:
    core::Ref<ui::Window> _mainWin;
};

inline const QString TestSessionClass = QStringLiteral("QuillaryTestSession");

// A session of the test class on the test's live database (livetest::live()), logged in
// through the login panel as `user` (null: "_SYSTEM"); nil when
// that fails.
// `className` names the session's class (the test class or one of its subclasses).
core::Ref<TestSession> openSession(const QString &user = {},
                                   const QString &className = TestSessionClass);

// The item of the main menu (or of `menu`) with the action and its menu; nullptrs when none.
std::pair<ui::Menu *, ui::MenuItem *> menuItem(const char *action, ui::Menu *menu = nullptr);
// Chooses the main menu's item as the user would: validated, then sent (a failure when it is
// missing or disabled).
void choose(const char *action);

// A program of the build tree (build/bin/<name>).
[[nodiscard]] QString programPath(const QString &name);

} // namespace apptesting
