#pragma once

#include <platform/ui/UIExport.h>

#include "Responder.h"

#include <platform/core/runtime/Result.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <sys/types.h>

namespace core {
class Array;
}

namespace ui {

class Menu;
class Window;

// What the delegate's applicationShouldTerminate: answers.
inline constexpr int TerminateCancel = 0;
inline constexpr int TerminateNow = 1;
// What runModalForWindow answers.
inline constexpr int RunStoppedResponse = -1000;
inline constexpr int RunAbortedResponse = -1001;

// Notifications of the application (object: the application).
inline const QString ApplicationDidFinishLaunchingNotification =
    QStringLiteral("NSApplicationDidFinishLaunchingNotification");
inline const QString ApplicationDidBecomeActiveNotification =
    QStringLiteral("NSApplicationDidBecomeActiveNotification");
inline const QString ApplicationWillResignActiveNotification =
    QStringLiteral("NSApplicationWillResignActiveNotification");
inline const QString ApplicationWillTerminateNotification =
    QStringLiteral("NSApplicationWillTerminateNotification");

// The application of the process: one per process, made on first use with a QApplication
// inside, never freed. It does not quit when its last window closes; terminate: asks the
// delegate's applicationShouldTerminate: and quits only on TerminateNow. The delegate is
// not retained; besides that call it receives application:openFile: (a path; answers
// whether it took the file) and applicationDidFinishLaunching:, through the runtime when
// it answers them.
//
// Actions with a nil target climb the responder chain: the key window's first responder
// and its next responders up to the window, the key window's delegate, then the same for
// the main window when it is another window, then the application and its delegate. Each
// candidate is asked respondsToSelector (so forwarding objects take part), and the action
// is performed through the runtime, without the sender when the receiver's method takes
// no argument.
//
// Nothing raised reaches Qt: every entry from Qt into the system runs inside one guard, and
// the application's event delivery is the last net. A caught exception leaves one line with
// its name and reason in the system log, the event is dropped and the application goes on.
class UI_EXPORT Application : public Responder
{
    CORE_OBJECT(Application)
public:
    ~Application() override;

    // The application, made with the process's arguments (or none) on first call.
    static Application *sharedApplication();
    static Application *sharedApplicationWithArguments(int &argc, char **argv);

    [[nodiscard]] core::Object *delegate() const;
    void setDelegate(core::Object *delegate);
    // Shown in the menu bar of every ordinary window; its key equivalents work in every
    // window of the application, panels included.
    [[nodiscard]] Menu *mainMenu() const;
    void setMainMenu(const core::Ref<Menu> &menu);

    // The live windows in the order of their creation.
    [[nodiscard]] core::Ref<core::Array> windows() const;
    [[nodiscard]] Window *keyWindow() const;
    [[nodiscard]] Window *mainWindow() const;
    // The window of the innermost modal run; nullptr when none runs.
    [[nodiscard]] Window *modalWindow() const;
    [[nodiscard]] bool isActive() const;
    void activateIgnoringOtherApps(bool flag);

    // Sends the action to the target, or with a nil target along the responder chain;
    // whether a receiver was found.
    bool sendActionToFrom(core::Selector action, core::Object *target, core::Object *sender);
    // The receiver a nil-targeted action would reach; nullptr when none.
    [[nodiscard]] core::Object *targetForAction(core::Selector action) const;
    // Itself, then its delegate.
    bool tryToPerformWith(core::Selector action, const core::Id &object) override;

    // Shows the window application-modal, makes it key and runs the loop in the modal mode
    // until stopModal (RunStoppedResponse), abortModal (RunAbortedResponse) or
    // stopModalWithCode ends the innermost run; answers that code. A nil window answers
    // RunAbortedResponse at once. Runs nest; while one is open, input to other windows is
    // refused and default-mode performs wait.
    int runModalForWindow(Window *window);
    void stopModal();
    void abortModal();
    void stopModalWithCode(int code);

    // The Quit action.
    void terminate(const core::Id &sender);
    // Runs the event loop until terminate: quits it.
    void run();
    // The end of main: frees the QApplication (Qt's own cleanup needs it gone before the
    // process's static objects). Windows still open are left to the process's end; no
    // window, view or menu may be freed afterwards.
    static void shutDown();
    // Sends the delegate application:openFile:; NO when it has none or refused the file.
    bool openFile(const QString &path);
    // Opens each path, then posts did-finish-launching; what applicationMain does before run.
    void finishLaunching(const QStringList &paths);

    // Opening files from the file manager: the first start listens on a local socket of
    // the user's private runtime folder, named after the program; a second start hands its
    // paths there and exits. Only this user's processes may hand paths over; any other peer
    // is closed and logged. Answers whether a running application took the paths.
    static bool handOverToRunningApplication(const QStringList &paths);
    // Starts listening; NO (and a logged reason) when the socket cannot be had.
    bool listenForHandOver();

    // Hooks of the test harness. The modal-run observer runs once each modal run (alerts
    // and file panels included) has started, inside its modal mode. The beep handler
    // replaces the sound. The peer check replaces SO_PEERCRED on the hand-over socket.
    using ModalRunObserver = std::function<void(Window *window)>;
    static void setModalRunObserver(ModalRunObserver observer);
    static void setBeepHandler(std::function<void()> handler);
    static void setHandOverPeerCheck(std::function<core::Result<uid_t>(int fd)> check);

    struct Impl;
    [[nodiscard]] Impl &impl() const { return *d; }

private:
    Application();
    std::unique_ptr<Impl> d;
};

// The platform's beep.
UI_EXPORT void Beep();

// The application's main: makes the application, hands the paths of the command line to a
// running instance of the program when there is one (and then exits), builds the interface
// registered as "MainMenu" with the application as owner (its builder sets the delegate and
// the main menu), sends application:openFile: for each path, then
// applicationDidFinishLaunching:, and runs the event loop.
UI_EXPORT int applicationMain(int argc, char **argv);

} // namespace ui
