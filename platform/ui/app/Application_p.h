#pragma once

#include "Application.h"

#include "Menu.h"
#include "Window.h"

#include <platform/core/runtime/Ref.h>

#include <QApplication>

#include <memory>
#include <optional>
#include <vector>

namespace ui {

namespace detail {

class HandOverServer;

// The QApplication of the process: its event delivery routes input to the windows'
// sendEvent and is the last net for exceptions.
class QtApplication final : public QApplication
{
public:
    QtApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The layer's routing of one Qt event; nullopt leaves it to Qt.
std::optional<bool> routeEvent(QObject *receiver, QEvent *event);

} // namespace detail

struct Application::Impl
{
    detail::QtApplication *qt = nullptr; // never freed: it outlives every window
    core::Object *delegate = nullptr;    // not owned
    core::Ref<Menu> mainMenu;
    std::vector<Window *> windows;           // not owned: each window leaves when freed
    std::vector<core::Ref<Window>> onScreen; // visible windows are kept alive
    Window *keyWindow = nullptr;             // not owned
    Window *mainWindow = nullptr;            // not owned
    std::vector<Window *> keyHistory;        // not owned; the latest last
    Window *pendingActivation = nullptr;     // not owned: activation asked of Qt
    std::vector<Window *> modalWindows;      // not owned: the running modal runs' windows
    bool running = false;
    bool active = false;
    bool terminating = false;
    std::unique_ptr<detail::HandOverServer> handOver;

    static Application::ModalRunObserver &modalRunObserver();
    static std::function<void()> &beepHandler();
    static std::function<core::Result<uid_t>(int)> &peerCheck();

    void windowCreated(Window *window);
    void windowGone(Window *window);
    void windowOrderedIn(Window *window);
    void windowOrderedOut(Window *window);
    // Makes the window key (and main when it can be), with the announcements in the
    // platform's order; `activate` also asks Qt to activate it.
    void makeKey(Window *window, bool activate);
    // Qt activated the window: the user or the window system chose it.
    void windowActivated(Window *window);
    void mainMenuChanged();
};

} // namespace ui
