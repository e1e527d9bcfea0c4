/*
 * Joins Qt's event loop to the layer's windows, views and actions. QtApplication::notify offers
 * each Qt event to routeEvent first, which turns input on widgets of known windows into Event
 * objects for Window::sendEvent and leaves the rest to Qt. Impl keeps the shared window state: the
 * lists of windows, the key and main window, the history of key windows and the stack of modal
 * runs. Actions without a target search that state from the key window outwards to the delegate. A
 * launch has a fixed order: create the application, try to hand over the paths, listen, load the
 * interface, finish launching, run, shut down.
 */
#include "Application.h"

#include "Application_p.h"
#include "Event.h"
#include "Guard_p.h"
#include "HandOver_p.h"
#include "Keys_p.h"
#include "Menu.h"
#include "NibLoading.h"
#include "View.h"
#include "View_p.h"
#include "Window.h"
#include "Window_p.h"

#include <platform/ui/pasteboard/Dragging_p.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/PeerCredentials.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QCursor>
#include <QSessionManager>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ui {

CORE_DEFINE_CLASS(Application, Responder, "Application")
{
    c.alias(QStringLiteral("NSApplication"));
    c.method("terminate:", &Application::terminate);
    c.method("stopModal", &Application::stopModal);
    c.method("abortModal", &Application::abortModal);
    c.method("stopModalWithCode:", &Application::stopModalWithCode);
    c.method("delegate", [](Application &a) { return core::Id(a.delegate()); });
    c.method("setDelegate:",
             [](Application &a, const core::Id &delegate) { a.setDelegate(delegate.get()); });
    c.method("windows", &Application::windows);
    c.method("keyWindow", [](Application &a) { return core::Id(a.keyWindow()); });
    c.method("mainWindow", [](Application &a) { return core::Id(a.mainWindow()); });
}

namespace {

// Returned by reference so that sharedApplicationWithArguments can fill it. shutDown leaves it
// set, so the object can still be asked for after Qt is gone.
Application *&instance()
{
    static Application *application = nullptr;
    return application;
}

// Set while deliverNatively runs; routeEvent compares against it so that the same event is not
// routed a second time.
QEvent *&nativeEvent()
{
    static QEvent *event = nullptr; // not owned: Qt's event being delivered natively
    return event;
}

template <class T> void eraseValue(std::vector<T> &list, const T &value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Reports an exception that reached the last net the way the run loop reports those of
// performs: one line with its name and reason.
void reportEscaped(std::exception_ptr escaped)
{
    core::RunLoop::currentRunLoop()->callProtected([&] { std::rethrow_exception(escaped); });
}

// Where a point of a widget lies in its window's base coordinates.
core::Point baseLocation(Window *window, const QWidget *widget, QPointF local)
{
    QWidget *content = window->contentView() ? window->contentView()->widget() : nullptr;
    // Without a content view there is no height to measure from, so the point just has its y axis
    // turned over.
    if (!content || !widget)
        return {local.x(), -local.y()};
    // Goes by way of global coordinates, so the widget may sit at any depth. Qt counts y down from
    // the top, base coordinates up from the bottom: in a content view 200 high, a point 30 below
    // the top gets y = 170.
    const QPointF inContent = content->mapFromGlobal(widget->mapToGlobal(local));
    return {inContent.x(), content->height() - inContent.y()};
}

// Counts presses that follow each other with the same button, in time and near the same spot. Each
// press is measured against the one before it, not the first: with an interval of 400 ms, presses
// at 0, 300 and 600 ms count 1, 2, 3, while presses at 0, 300 and 800 ms count 1, 2, 1.
int clickCountFor(Window::Impl &w, const QMouseEvent *event)
{
    const double now = event->timestamp() / 1000.0;
    const QPointF at = event->globalPosition();
    const int slop = QGuiApplication::styleHints()->startDragDistance();
    const bool again = event->button() == w.lastPressButton && w.lastPressTime >= 0 &&
                       now - w.lastPressTime <=
                           QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0 &&
                       std::abs(at.x() - w.lastPressPoint.x()) <= slop &&
                       std::abs(at.y() - w.lastPressPoint.y()) <= slop;
    w.clickCount = again ? w.clickCount + 1 : 1;
    w.lastPressTime = now;
    w.lastPressPoint = at;
    w.lastPressButton = event->button();
    return w.clickCount;
}

// Answers nullopt to leave the event to Qt, or true once it was sent to the window, whatever the
// window did with it.
std::optional<bool> routeMouse(QWidget *widget, QEvent *event)
{
    Window *window = Window::windowForWidget(widget);
    if (!window)
        return std::nullopt;
    View *view = View::viewContainingWidget(widget);
    if (!view || view->window() != window)
        return std::nullopt;
    // A widget inside a view that draws itself (a part of an alert or of a panel) keeps
    // Qt's own handling.
    if (view->widget() != widget && view->impl().ownWidget)
        return std::nullopt;
    Window::Impl &w = window->impl();
    core::Ref<Event> routed;
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A touchpad gives pixels, taken as they come; a wheel gives eighths of a degree,
        // 120 to the notch.
        const bool precise = !wheel->pixelDelta().isNull();
        // A wheel turned by one notch (120) gives 1.0, half a notch 0.5; fine steps are kept as
        // fractions.
        const QPointF delta =
            precise ? QPointF(wheel->pixelDelta()) : QPointF(wheel->angleDelta()) / 120.0;
        routed = Event::scrollWheelEvent(baseLocation(window, widget, wheel->position()),
                                         detail::modifierFlagsOf(wheel->modifiers()),
                                         wheel->timestamp() / 1000.0, window, delta.x(), delta.y(),
                                         precise);
    } else {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool left = mouse->button() == Qt::LeftButton;
        const bool right = mouse->button() == Qt::RightButton;
        EventType type;
        // Releases and drags carry the count of the press before them; a press replaces it below.
        int clicks = w.clickCount;
        switch (event->type()) {
        // Qt sends a double click in place of the second press. Both are plain presses here, as
        // clickCountFor does its own counting.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!left && !right)
                return std::nullopt;
            type = left ? EventType::LeftMouseDown : EventType::RightMouseDown;
            clicks = clickCountFor(w, mouse);
            // The user's click outranks an activation asked for by program. Left standing, the old
            // request would make windowActivated ignore the window just clicked.
            Application::sharedApplication()->impl().pendingActivation = nullptr;
            break;
        case QEvent::MouseButtonRelease:
            // A release belongs to a press the window is tracking; without one, Qt keeps it.
            if ((!left && !right) || !w.tracking)
                return std::nullopt;
            type = left ? EventType::LeftMouseUp : EventType::RightMouseUp;
            break;
        default: // a move
            // With a button held the move is a drag, and its type follows the button that began
            // the tracking, not the buttons down at this moment.
            if (mouse->buttons() & (Qt::LeftButton | Qt::RightButton)) {
                if (!w.tracking)
                    return std::nullopt;
                type =
                    w.tracking->right ? EventType::RightMouseDragged : EventType::LeftMouseDragged;
            } else {
                // Plain moves are frequent, so a window gets them on request only.
                if (!window->acceptsMouseMovedEvents())
                    return std::nullopt;
                type = EventType::MouseMoved;
                clicks = 0;
            }
            break;
        }
        routed = Event::mouseEventWithType(type, baseLocation(window, widget, mouse->position()),
                                           detail::modifierFlagsOf(mouse->modifiers()),
                                           mouse->timestamp() / 1000.0, window, clicks);
    }
    // The Qt event is lent for the time of the dispatch. It is taken back below because a handler
    // may keep the routed event longer than Qt's own event lives.
    routed->setQtEvent(event, widget);
    detail::guarded([&] {
        // A handler may close the window; the reference keeps it alive until sendEvent returns.
        core::Ref<Window> keep(window);
        window->sendEvent(routed);
    });
    routed->setQtEvent(nullptr, nullptr);
    return true;
}

std::optional<bool> routeKey(QWidget *widget, QKeyEvent *key)
{
    Window *window = Window::windowForWidget(widget);
    if (!window)
        return std::nullopt;
    const detail::KeyTranslation t =
        detail::translateKey(key->key(), key->modifiers(), key->text());
    EventType type = key->type() == QEvent::KeyPress ? EventType::KeyDown : EventType::KeyUp;
    if (t.modifierOnly) {
        if (key->type() == QEvent::KeyRelease)
            return true;
        type = EventType::FlagsChanged;
    }
    // Key events bring no position of their own, so the pointer's current place is used.
    const QPointF pointer = widget->mapFromGlobal(QCursor::pos());
    auto routed = Event::keyEventWithType(type, baseLocation(window, widget, pointer),
                                          t.modifierFlags, key->timestamp() / 1000.0, window,
                                          t.characters, t.charactersIgnoringModifiers,
                                          key->isAutoRepeat(), quint16(key->nativeScanCode()));
    routed->setQtEvent(key, widget);
    detail::guarded([&] {
        core::Ref<Window> keep(window);
        window->sendEvent(routed);
    });
    routed->setQtEvent(nullptr, nullptr);
    key->accept();
    return true;
}

} // namespace

namespace detail {

// Gives an event to Qt's own handling, past the routing, and answers whether the receiver accepted
// it.
bool deliverNatively(QObject *receiver, QEvent *event)
{
    // The previous event is put back by the destructor, so nested deliveries work and an exception
    // from Qt's handlers does not leave a stale pointer behind.
    QEvent *previous = std::exchange(nativeEvent(), event);
    struct Restore
    {
        QEvent *previous;
        ~Restore() { nativeEvent() = previous; }
    } restore{previous};
    // Starts out accepted, so that a handler has to ignore the event for the answer to be false.
    event->setAccepted(true);
    QApplication *qt = Application::sharedApplication()->impl().qt;
    // The qualified call skips the override in QtApplication, which would route the event again.
    qt->QApplication::notify(receiver, event);
    return event->isAccepted();
}

// A value is the finished answer for notify; nullopt lets Qt deliver the event as usual.
std::optional<bool> routeEvent(QObject *receiver, QEvent *event)
{
    // Qt gives input to the native window object first and to a widget afterwards. Taking the
    // widget stage alone keeps one press from being routed twice.
    if (event == nativeEvent() || !receiver->isWidgetType())
        return std::nullopt;
    auto *widget = static_cast<QWidget *>(receiver);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return routeMouse(widget, event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return routeKey(widget, static_cast<QKeyEvent *>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return routeDrag(widget, event);
    case QEvent::Move:
    case QEvent::Resize:
        // Qt placed a widget (a layout of an interface file): its view takes the frame
        // before anything of the widget reacts.
        if (View *view = View::viewForWidget(widget))
            guarded([view] { view->impl().takeGeometryFromWidget(); });
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QtApplication::QtApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool QtApplication::notify(QObject *receiver, QEvent *event)
{
    // Exceptions must not unwind through Qt's event loop. They are reported here, and the event
    // then counts as not handled.
    try {
        if (auto routed = routeEvent(receiver, event))
            return *routed;
        return QApplication::notify(receiver, event);
    } catch (const std::exception &) {
        reportEscaped(std::current_exception());
    } catch (...) {
        core::Log::error(QStringLiteral("Uncaught exception of an unknown kind"));
    }
    return false;
}

} // namespace detail

// Hooks.

Application::ModalRunObserver &Application::Impl::modalRunObserver()
{
    // A static inside the function is built at first use, so the hook can be set before an
    // application exists.
    static ModalRunObserver observer;
    return observer;
}

std::function<void()> &Application::Impl::beepHandler()
{
    static std::function<void()> handler;
    return handler;
}

std::function<core::Result<uid_t>(int)> &Application::Impl::peerCheck()
{
    static std::function<core::Result<uid_t>(int)> check = [](int fd) {
        return core::PeerCredentials::peerUserIdOfUnixSocket(fd);
    };
    return check;
}

// An empty function turns the observer off; runModalForWindow tests for it before the call.
void Application::setModalRunObserver(ModalRunObserver observer)
{
    Impl::modalRunObserver() = std::move(observer);
}

void Application::setBeepHandler(std::function<void()> handler)
{
    Impl::beepHandler() = std::move(handler);
}

// An empty function brings the default check back, so the stored check can be called without a
// test.
void Application::setHandOverPeerCheck(std::function<core::Result<uid_t>(int fd)> check)
{
    if (check)
        Impl::peerCheck() = std::move(check);
    else
        Impl::peerCheck() = [](int fd) {
            return core::PeerCredentials::peerUserIdOfUnixSocket(fd);
        };
}

void Beep()
{
    if (auto &handler = Application::Impl::beepHandler())
        handler();
    else
        QApplication::beep();
}

// Windows and key status.

void Application::Impl::windowCreated(Window *window)
{
    // A plain pointer without a reference: windowGone has to be called before the window's memory
    // goes.
    windows.push_back(window);
}

// Clears the plain pointers to the window, so that no later lookup meets a dead one. The onScreen
// list is not among them, because it holds references.
void Application::Impl::windowGone(Window *window)
{
    eraseValue(windows, window);
    eraseValue(keyHistory, window);
    eraseValue(modalWindows, window);
    if (keyWindow == window)
        keyWindow = nullptr;
    if (mainWindow == window)
        mainWindow = nullptr;
    if (pendingActivation == window)
        pendingActivation = nullptr;
}

void Application::Impl::windowOrderedIn(Window *window)
{
    for (const auto &w : onScreen)
        if (w.get() == window)
            return;
    // This reference keeps a window alive while it is on screen, even when nobody else holds it.
    // Ordering in again neither adds a second entry nor moves the first.
    onScreen.emplace_back(window);
}

void Application::Impl::windowOrderedOut(Window *window)
{
    // The last line may drop the final reference, and the window is still in use until then.
    core::Ref<Window> keep(window);
    // Walks the history from its newest entry back and picks a visible window that may take the
    // role. The window going out is passed over by identity, as it may still count as visible.
    auto latest = [&](bool main) -> Window * {
        for (auto it = keyHistory.rbegin(); it != keyHistory.rend(); ++it) {
            Window *w = *it;
            if (w != window && w->isVisible() &&
                (main ? w->canBecomeMainWindow() : w->canBecomeKeyWindow()))
                return w;
        }
        return nullptr;
    };
    if (keyWindow == window) {
        // Cleared before the announcement, so observers do not find the departing window as key
        // and makeKey does not announce its resignation again.
        keyWindow = nullptr;
        window->impl().announce("windowDidResignKey:", WindowDidResignKeyNotification);
        if (Window *next = latest(false))
            makeKey(next, true);
    }
    // If makeKey has just moved the main status along with the key status, this test fails and the
    // change is not announced twice.
    if (mainWindow == window) {
        mainWindow = nullptr;
        window->impl().announce("windowDidResignMain:", WindowDidResignMainNotification);
        if (Window *next = latest(true)) {
            mainWindow = next;
            next->impl().announce("windowDidBecomeMain:", WindowDidBecomeMainNotification);
        }
    }
    std::erase_if(onScreen, [window](const core::Ref<Window> &w) { return w.get() == window; });
}

void Application::Impl::makeKey(Window *window, bool activate)
{
    if (!window)
        return;
    core::Ref<Window> keep(window);
    // A window that is already key skips the announcements but can still be activated below.
    if (keyWindow != window) {
        // Observers may let go of the old window while it is told that it resigned.
        core::Ref<Window> old(keyWindow);
        keyWindow = window;
        // Removing before adding keeps each window in the history once, newest last: with A, B, C,
        // making A key gives B, C, A.
        eraseValue(keyHistory, window);
        keyHistory.push_back(window);
        if (old)
            old->impl().announce("windowDidResignKey:", WindowDidResignKeyNotification);
        window->impl().announce("windowDidBecomeKey:", WindowDidBecomeKeyNotification);
        Window::Impl &w = window->impl();
        // The initial first responder is applied the first time the window becomes key, and not
        // over a responder that was already chosen.
        if (!w.becameKeyBefore) {
            w.becameKeyBefore = true;
            if (w.initialFirstResponder && !w.firstResponder)
                window->makeFirstResponder(w.initialFirstResponder.get());
        }
        // Main follows key when the window allows it. A window that cannot be main takes the key
        // status and leaves the main window as it was.
        if (window->canBecomeMainWindow() && mainWindow != window) {
            core::Ref<Window> oldMain(mainWindow);
            mainWindow = window;
            if (oldMain)
                oldMain->impl().announce("windowDidResignMain:", WindowDidResignMainNotification);
            window->impl().announce("windowDidBecomeMain:", WindowDidBecomeMainNotification);
        }
    }
    if (activate && window->isVisible() && window->widget()) {
        // Noted before the request, so that a confirmation arriving during the call finds it.
        pendingActivation = window;
        window->widget()->activateWindow();
    }
}

void Application::Impl::windowActivated(Window *window)
{
    if (pendingActivation) {
        // An activation asked for earlier may arrive after a later one: only the last
        // request counts until the window system confirms it.
        if (pendingActivation != window)
            return;
        pendingActivation = nullptr;
    }
    // No activation is asked for here, because the window system has just reported one. With
    // requests for A and then B, A's report is dropped above and B's gets this far.
    if (keyWindow != window && window->isVisible() && window->canBecomeKeyWindow())
        makeKey(window, false);
}

void Application::Impl::mainMenuChanged()
{
    for (Window *window : windows)
        window->impl().rebuildMenuBar();
}

// The application.

Application::Application() : d(std::make_unique<Impl>()) {}

Application::~Application() = default;

Application *Application::sharedApplication()
{
    if (!instance()) {
        // Static because QApplication keeps references to argc and argv and reads them for as long
        // as it lives.
        static QByteArray name = QFile::encodeName(core::InstallPaths::processName());
        static int argc = 1;
        static char *argv[] = {name.data(), nullptr};
        return sharedApplicationWithArguments(argc, argv);
    }
    return instance();
}

// The first call creates the application; later calls answer the same one and ignore their
// arguments. For the first, argc and argv must outlive the Qt application.
Application *Application::sharedApplicationWithArguments(int &argc, char **argv)
{
    if (instance())
        return instance();
    // Qt allows one application object per process, so none may have been made elsewhere.
    CORE_ASSERT(QCoreApplication::instance() == nullptr);
    auto *application = new Application();
    application->retain();
    instance() = application;
    Impl &d = *application->d;
    d.qt = new detail::QtApplication(argc, argv);
    // Closing the last window does not quit; leaving the loop is up to terminate.
    d.qt->setQuitOnLastWindowClosed(false);
    QObject::connect(d.qt, &QApplication::focusChanged, [](QWidget *, QWidget *now) {
        if (Window *window = Window::windowForWidget(now))
            detail::guarded([window, now] { window->impl().focusMovedTo(now); });
    });
    QObject::connect(d.qt, &QGuiApplication::applicationStateChanged,
                     [application](Qt::ApplicationState state) {
                         detail::guarded([application, state] {
                             Impl &impl = *application->d;
                             const bool active = state == Qt::ApplicationActive;
                             // Qt also tells inactive, hidden and suspended apart. They are one
                             // state here, so going from inactive to hidden posts nothing.
                             if (active == impl.active)
                                 return;
                             impl.active = active;
                             core::NotificationCenter::defaultCenter()->postNotificationNameObject(
                                 active ? ApplicationDidBecomeActiveNotification
                                        : ApplicationWillResignActiveNotification,
                                 core::Id(application));
                         });
                     });
    // The end of the desktop session asks the same question as Quit.
    QObject::connect(d.qt, &QGuiApplication::commitDataRequest,
                     [application](QSessionManager &manager) {
                         detail::guarded([application, &manager] {
                             // terminate returns no answer, so the flag gives it: still false
                             // means the delegate refused, and the end of the session is
                             // cancelled.
                             application->terminate(nullptr);
                             if (!application->d->terminating)
                                 manager.cancel();
                         });
                     });
    return application;
}

core::Object *Application::delegate() const
{
    return d->delegate;
}

// Kept as a plain pointer without a reference: the delegate must stay alive, or be set to null
// before it goes.
void Application::setDelegate(core::Object *delegate)
{
    d->delegate = delegate;
}

Menu *Application::mainMenu() const
{
    return d->mainMenu.get();
}

void Application::setMainMenu(const core::Ref<Menu> &menu)
{
    d->mainMenu = menu;
    d->mainMenuChanged();
}

core::Ref<core::Array> Application::windows() const
{
    // A copy, so the array does not change when windows come and go later.
    std::vector<core::Id> list(d->windows.begin(), d->windows.end());
    return core::Array::with(std::move(list));
}

Window *Application::keyWindow() const
{
    return d->keyWindow;
}

Window *Application::mainWindow() const
{
    return d->mainWindow;
}

// Runs can be nested; the last entry is the innermost one.
Window *Application::modalWindow() const
{
    return d->modalWindows.empty() ? nullptr : d->modalWindows.back();
}

bool Application::isActive() const
{
    return d->active;
}

void Application::activateIgnoringOtherApps(bool)
{
    // Prefers the visible key window, then the visible main window, then the window ordered in
    // last. With none of them nothing is activated.
    Window *target = d->keyWindow && d->keyWindow->isVisible() ? d->keyWindow : nullptr;
    if (!target && d->mainWindow && d->mainWindow->isVisible())
        target = d->mainWindow;
    if (!target && !d->onScreen.empty())
        target = d->onScreen.back().get();
    if (!target || !target->widget())
        return;
    d->pendingActivation = target;
    target->widget()->activateWindow();
}

// Actions.

core::Object *Application::targetForAction(core::Selector action) const
{
    if (action.isNull())
        return nullptr;
    auto answers = [action](core::Object *o) { return o && o->respondsToSelector(action); };
    // Asks the first responder and those after it, then the window, then the window's delegate. A
    // window without a first responder is still asked itself.
    auto chainOf = [&](Window *window) -> core::Object * {
        for (Responder *r = window->firstResponder(); r; r = r->nextResponder())
            if (answers(r))
                return r;
        if (answers(window))
            return window;
        if (answers(window->delegate()))
            return window->delegate();
        return nullptr;
    };
    if (d->keyWindow)
        if (core::Object *found = chainOf(d->keyWindow))
            return found;
    // When one window is both key and main, its chain has already been searched.
    if (d->mainWindow && d->mainWindow != d->keyWindow)
        if (core::Object *found = chainOf(d->mainWindow))
            return found;
    // The search changes nothing, but the answer is a non-const object that the caller will send
    // the action to.
    auto *self = const_cast<Application *>(this);
    if (answers(self))
        return self;
    if (answers(d->delegate))
        return d->delegate;
    return nullptr;
}

namespace {

void performAction(core::Object *receiver, core::Selector action, core::Object *sender)
{
    // Keeps the receiver alive if the action releases it. One with a count of zero gets no
    // reference, since dropping it again would bring the count back to zero.
    core::Id keep;
    if (receiver->retainCount() > 0)
        keep = receiver;
    const QByteArray signature = receiver->methodSignatureForSelector(action);
    // The method's own signature decides, at its length less one: a signature of two characters
    // means one argument, and one of a single character means that the sender is not passed.
    // Without a signature the selector is counted.
    const int arguments = signature.isEmpty() ? action.argumentCount() : int(signature.size()) - 1;
    if (arguments == 0) {
        receiver->perform(action);
    } else {
        core::Argument argument{core::Id(sender)};
        receiver->perform(action, std::span<const core::Argument>(&argument, 1));
    }
}

} // namespace

// An explicit target is used without asking whether it responds; a null one is looked up. True
// means that the action was sent, not that it had an effect.
bool Application::sendActionToFrom(core::Selector action, core::Object *target,
                                   core::Object *sender)
{
    if (action.isNull())
        return false;
    core::Object *receiver = target ? target : targetForAction(action);
    if (!receiver)
        return false;
    performAction(receiver, action, sender);
    return true;
}

// Asks the application and then its delegate, without a look at any window or responder.
bool Application::tryToPerformWith(core::Selector action, const core::Id &object)
{
    for (core::Object *receiver : {static_cast<core::Object *>(this), d->delegate}) {
        if (receiver && receiver->respondsToSelector(action)) {
            performAction(receiver, action, object.get());
            return true;
        }
    }
    return false;
}

// Modal runs.

int Application::runModalForWindow(Window *window)
{
    if (!window)
        return RunAbortedResponse;
    core::Ref<Window> keep(window);
    // A button may be down at this moment. The modal window blocks input to the others, so they
    // would wait for a release that does not arrive.
    for (Window *w : d->windows)
        w->impl().endTracking();
    QWidget *widget = window->widget();
    if (widget) {
        // Qt applies a change of modality when a widget is next shown, so a visible one is hidden
        // first. makeKeyAndOrderFront brings it back.
        const bool shown = widget->isVisible();
        if (shown)
            widget->hide();
        widget->setWindowModality(Qt::ApplicationModal);
    }
    d->modalWindows.push_back(window);
    window->makeKeyAndOrderFront(nullptr);

    // The observer runs inside this run's modal mode; the token lets it go when the run
    // ends first.
    auto token = core::make<core::Object>();
    core::RunLoop *loop = core::RunLoop::currentRunLoop();
    loop->performAfterDelay(token, 0.0,
                            [window] {
                                if (auto &observer = Impl::modalRunObserver())
                                    observer(window);
                            },
                            {core::ModalPanelRunLoopMode});
    // Undoes the setup when the function is left, by an exception too. It is declared after the
    // window's reference and so destroyed before it, while the window is still alive.
    struct End
    {
        Application::Impl &d;
        Window *window;
        core::Ref<core::Object> token;
        ~End()
        {
            core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(token.get());
            // Searches from the back, so when one window is in the list twice the inner run
            // removes its own entry. The step by one turns the reverse iterator into a forward one
            // on the same element: in A, B, A it erases index 2.
            auto it = std::find(d.modalWindows.rbegin(), d.modalWindows.rend(), window);
            if (it != d.modalWindows.rend())
                d.modalWindows.erase(std::next(it).base());
            if (QWidget *w = window->widget()) {
                // The change back to non-modal needs the same hiding and showing; a window already
                // ordered out stays hidden.
                const bool shown = w->isVisible();
                if (shown)
                    w->hide();
                w->setWindowModality(Qt::NonModal);
                if (shown)
                    w->show();
            }
        }
    } end{*d, window, token};
    return loop->runModal(core::ModalPanelRunLoopMode);
}

void Application::stopModal()
{
    core::RunLoop::currentRunLoop()->stopModal();
}

void Application::abortModal()
{
    core::RunLoop::currentRunLoop()->abortModal();
}

void Application::stopModalWithCode(int code)
{
    // Ends the wait in runModalForWindow, which then returns this code.
    core::RunLoop::currentRunLoop()->stopModalWithCode(code);
}

// Launching and quitting.

void Application::terminate(const core::Id &)
{
    core::Ref<Application> keep(this);
    const core::Selector should("applicationShouldTerminate:");
    // A delegate without this method counts as agreeing. One that has it must answer TerminateNow;
    // any other answer leaves the application running.
    if (d->delegate && d->delegate->respondsToSelector(should)) {
        core::Argument self{core::Id(this)};
        if (d->delegate->perform(should, std::span<const core::Argument>(&self, 1))
                .longLongValue() != TerminateNow)
            return;
    }
    d->terminating = true;
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        ApplicationWillTerminateNotification, core::Id(this));
    // Follows the notification, so settings that observers write while quitting are saved as well.
    core::UserDefaults::standardUserDefaults()->synchronize();
    // Outside run() (a test) there is no loop to leave.
    if (d->running)
        QCoreApplication::exit(0);
}

void Application::run()
{
    // Tells terminate that there is a loop to leave. The terminating flag may still be set from an
    // earlier run and is cleared with it.
    d->running = true;
    d->terminating = false;
    QApplication::exec();
    d->running = false;
}

void Application::shutDown()
{
    Application *application = instance();
    // A second call finds no Qt application and does nothing.
    if (!application || !application->d->qt)
        return;
    // Goes first, because its callback opens files and activates windows that are about to be
    // taken apart.
    application->d->handOver.reset();
    // Windows and views may outlive the application: their widgets go now, while Qt can
    // still take them apart, and the objects find them gone.
    // (A window that has a parent goes with it.)
    std::vector<QPointer<QWidget>> windows;
    // Deleting one widget can delete others in the list. Their guarded pointers then read null,
    // and deleting null does nothing.
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows.emplace_back(widget);
    for (const QPointer<QWidget> &widget : windows)
        delete widget.data();
    // The member is null before Qt's destructor runs, so nothing called from there finds a
    // half-destroyed application through it.
    delete std::exchange(application->d->qt, nullptr);
}

// False when there is no delegate, when it lacks the method or when it declines the file.
bool Application::openFile(const QString &path)
{
    const core::Selector open("application:openFile:");
    if (!d->delegate || !d->delegate->respondsToSelector(open))
        return false;
    const core::Argument arguments[] = {core::Id(this), core::Id(core::str(path))};
    return d->delegate->perform(open, arguments).boolValue();
}

void Application::finishLaunching(const QStringList &paths)
{
    core::Ref<Application> keep(this);
    // The files come before the delegate and the observers hear that launching has finished, and a
    // file that fails to open does not stop the rest.
    for (const QString &path : paths)
        openFile(path);
    // One notification serves both: the delegate gets it as its argument first, then the
    // observers.
    auto note = core::Notification::notificationWithNameObjectUserInfo(
        ApplicationDidFinishLaunchingNotification, core::Id(this));
    const core::Selector finished("applicationDidFinishLaunching:");
    if (d->delegate && d->delegate->respondsToSelector(finished)) {
        core::Argument argument(note);
        d->delegate->perform(finished, std::span<const core::Argument>(&argument, 1));
    }
    core::NotificationCenter::defaultCenter()->postNotification(note);
}

bool Application::handOverToRunningApplication(const QStringList &paths)
{
    return detail::HandOverServer::send(paths);
}

bool Application::listenForHandOver()
{
    // A second call keeps the server that is already listening.
    if (d->handOver)
        return true;
    // The check is looked up for each connection, so setHandOverPeerCheck still takes effect after
    // listening has begun.
    auto server = std::make_unique<detail::HandOverServer>(
        [this](const QStringList &paths) {
            // As after the current event, like a file opened from the desktop.
            core::RunLoop::currentRunLoop()->performAfterDelay(core::Id(this), 0.0, [this, paths] {
                for (const QString &path : paths)
                    openFile(path);
                activateIgnoringOtherApps(true);
            });
        },
        [](int fd) { return Impl::peerCheck()(fd); });
    auto listening = server->listen();
    if (!listening) {
        core::Log::warning(listening.error());
        return false;
    }
    // Stored after listening succeeded. A failure leaves the member empty, and a later call can
    // try again.
    d->handOver = std::move(server);
    return true;
}

int applicationMain(int argc, char **argv)
{
    Application *application = Application::sharedApplicationWithArguments(argc, argv);
    core::Log::setProcessName(core::InstallPaths::processName());
    QStringList paths;
    // Asked of Qt and not taken from argv, because Qt removes the options it handles itself.
    const QStringList arguments = QCoreApplication::arguments();
    // Starts behind the program name. Paths are made absolute because the application that
    // receives them may have another working directory: "a.txt" given in /tmp becomes
    // "/tmp/a.txt".
    for (qsizetype i = 1; i < arguments.size(); ++i)
        paths.append(QFileInfo(arguments.at(i)).absoluteFilePath());
    // When a running application took the paths, this process ends before it loads any interface.
    if (Application::handOverToRunningApplication(paths))
        return 0;
    // A failure is logged as a warning there and does not stop the launch.
    application->listenForHandOver();
    // Loaded before finishLaunching, so a delegate connected by the interface file gets the paths
    // and the launch message.
    loadNibNamed(QStringLiteral("MainMenu"), application);
    application->finishLaunching(paths);
    application->run();
    Application::shutDown();
    return 0;
}

} // namespace ui
