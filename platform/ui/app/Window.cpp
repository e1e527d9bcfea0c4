/*
 * Runs a window over one top-level Qt widget that holds a menu bar, a content view and drawers at
 * the sides. Frames are converted between Qt's downward y and the platform's upward y; after a
 * change of geometry the contents are laid out first, then noteFrameChange compares with the last
 * frame, tells the delegate and observers, and saves. sendEvent parts events into keys, which pass
 * views, menus and the first responder in turn, and mouse events, which a press binds to one view
 * until the release. makeFirstResponder and focusMovedTo keep the first responder and Qt's focus
 * in step from either side.
 */
#include "Window.h"

#include "Application.h"
#include "Application_p.h"
#include "Drawer_p.h"
#include "Guard_p.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Menu_p.h"
#include "View_p.h"
#include "Window_p.h"

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/text/TextView.h>

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace ui {

// Makes the methods below callable by selector name, under the alias as well. Object arguments are
// unwrapped on the way: a nil title or autosave name becomes an empty string.
CORE_DEFINE_CLASS(Window, Responder, "Window")
{
    c.alias(QStringLiteral("NSWindow"));
    c.method("delegate", [](Window &w) { return core::Id(w.delegate()); });
    c.method("setDelegate:",
             [](Window &w, const core::Id &delegate) { w.setDelegate(delegate.get()); });
    c.method("title", [](Window &w) { return core::Id(core::str(w.title())); });
    c.method("setTitle:", [](Window &w, const core::Id &title) {
        w.setTitle(title ? title->description() : QString());
    });
    c.method("performClose:", &Window::performClose);
    c.method("orderFront:", &Window::orderFront);
    c.method("orderOut:", &Window::orderOut);
    c.method("makeKeyAndOrderFront:", &Window::makeKeyAndOrderFront);
    c.method("makeKeyWindow", &Window::makeKeyWindow);
    c.method("close", &Window::close);
    c.method("center", &Window::center);
    c.method("isVisible", &Window::isVisible);
    c.method("isKeyWindow", &Window::isKeyWindow);
    c.method("isMainWindow", &Window::isMainWindow);
    c.method("isDocumentEdited", &Window::isDocumentEdited);
    c.method("setDocumentEdited:", &Window::setDocumentEdited);
    c.method("contentView", [](Window &w) { return core::Id(w.contentView()); });
    c.method("setInitialFirstResponder:", [](Window &w, const core::Id &view) {
        w.setInitialFirstResponder(core::cast<View>(view).get());
    });
    c.method("setFrameAutosaveName:", [](Window &w, const core::Id &name) {
        return w.setFrameAutosaveName(name ? name->description() : QString());
    });
}

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int rounded(double v)
{
    return int(std::lround(v));
}

Application::Impl &app()
{
    return Application::sharedApplication()->impl();
}

// The defaults key is this followed by the autosave name: the name Main is stored under "NSWindow
// Frame Main".
const QString FramePrefix = QStringLiteral("NSWindow Frame ");

bool isReturnOrEscape(const Event &event)
{
    const QString &typed = event.charactersIgnoringModifiers();
    return typed.size() == 1 &&
           (typed[0] == QChar(CarriageReturnCharacter) || typed[0] == QChar(EnterCharacter) ||
            typed[0] == QChar(EscapeCharacter));
}

// Whether the focused Qt widget is a text input that uses the key itself: typing and
// editing keys, and its own Ctrl shortcuts, go there before the menus.
bool textInputUsesKey(QWidget *focus, const QKeyEvent *key)
{
    // Without a Qt key event there is nothing to match against, so the key is not held back from
    // the menus.
    if (!focus || !key)
        return false;
    // An editable text view types and edits with the keys Qt's inputs keep (Backspace is
    // no menu's "Delete" there); Ctrl with a letter tries the menus first.
    const auto *textView = dynamic_cast<const TextView *>(View::viewForWidget(focus));
    if (textView && textView->isEditable())
        return !(key->modifiers() & Qt::ControlModifier);
    const bool textInput =
        qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
        qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus) ||
        (qobject_cast<QComboBox *>(focus) && static_cast<QComboBox *>(focus)->isEditable());
    // A combo box counts only while it is editable; one that merely offers choices leaves its keys
    // to the menus.
    if (!textInput)
        return false;
    if (!(key->modifiers() & Qt::ControlModifier))
        return true;
    // With Ctrl held, only these keys stay with the input, as the platform binds them: where
    // Ctrl+C is Copy it stays in the field, while Ctrl+S goes to the menus.
    static const QKeySequence::StandardKey editing[] = {QKeySequence::Copy,
                                                        QKeySequence::Cut,
                                                        QKeySequence::Paste,
                                                        QKeySequence::Undo,
                                                        QKeySequence::Redo,
                                                        QKeySequence::SelectAll,
                                                        QKeySequence::MoveToNextWord,
                                                        QKeySequence::MoveToPreviousWord,
                                                        QKeySequence::SelectNextWord,
                                                        QKeySequence::SelectPreviousWord,
                                                        QKeySequence::DeleteEndOfWord,
                                                        QKeySequence::DeleteStartOfWord,
                                                        QKeySequence::MoveToStartOfDocument,
                                                        QKeySequence::MoveToEndOfDocument,
                                                        QKeySequence::SelectStartOfDocument,
                                                        QKeySequence::SelectEndOfDocument};
    return std::any_of(std::begin(editing), std::end(editing),
                       [key](QKeySequence::StandardKey k) { return key->matches(k); });
}

} // namespace

namespace detail {

QRect primaryScreenGeometry()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

WindowWidget::WindowWidget(Window *window) : _window(window), _menuBar(new QMenuBar(this))
{
    // The bar must sit inside the window, because menuBarHeight takes its height out of the
    // content area; a native one could be shown elsewhere on the desktop.
    _menuBar->setNativeMenuBar(false);
    _menuBar->hide();
}

// Judged by the actions and not by visibility, so the height is already right before the window is
// shown. A bar without actions takes no room.
int WindowWidget::menuBarHeight() const
{
    return _menuBar->actions().isEmpty() ? 0 : _menuBar->sizeHint().height();
}

// Sums the open drawers of one side; 0 once the widget is detached from its window.
int WindowWidget::drawerWidth(bool left) const
{
    if (!_window)
        return 0;
    int width = 0;
    for (const auto &drawer : _window->impl().drawers)
        if (drawer->impl().isOpenOn(left))
            width += rounded(drawer->impl().contentSize.width);
    return width;
}

// Shares out the widget: the menu bar across the top, open drawers at the sides below it, the
// content view in what is left. With 400 by 300, a bar of 20 and a left drawer of 100, the drawer
// gets (0, 20, 100, 280) and the content view (100, 20, 300, 280).
void WindowWidget::layoutContents()
{
    if (!_window)
        return;
    const int w = width(), h = height();
    const int bar = menuBarHeight();
    const int left = drawerWidth(true), right = drawerWidth(false);
    _menuBar->setGeometry(0, 0, w, bar);
    _menuBar->setVisible(bar > 0);
    // In a window lower than its menu bar the body is 0 high, not negative.
    const int body = std::max(0, h - bar);
    for (const auto &drawer : _window->impl().drawers) {
        Drawer::Impl &dr = drawer->impl();
        View *view = dr.contentView.get();
        if (!view || !view->widget() || dr.state != DrawerOpenState)
            continue;
        const int dw = rounded(dr.contentSize.width);
        const QRect rect =
            dr.edge == MinXEdge ? QRect(0, bar, dw, body) : QRect(w - right, bar, dw, body);
        // Recorded before the widget changes, since setGeometry can send its move and resize
        // events at once.
        view->impl().applied = rect;
        view->widget()->setGeometry(rect);
        // The origin is written directly because the view's place in the widget is no offset in
        // its own base coordinates. The size goes through setFrameSize, so that overrides run and
        // subviews are resized.
        view->impl().frame.origin = {0, 0};
        view->setFrameSize({double(dw), double(body)});
    }
    if (View *content = _window->contentView()) {
        const QRect rect(left, bar, std::max(0, w - left - right), body);
        content->impl().applied = rect;
        if (content->widget())
            content->widget()->setGeometry(rect);
        // The content view starts at the origin of the window's base coordinates even when a left
        // drawer shifts its widget to the right.
        content->impl().frame.origin = {0, 0};
        content->setFrameSize({double(rect.width()), double(rect.height())});
    }
}

void WindowWidget::closeEvent(QCloseEvent *event)
{
    // Refused towards Qt, so that the widget is not closed behind the window's back; performClose
    // asks first and then hides it through close.
    event->ignore();
    if (Window *window = _window)
        guarded([window] {
            // Closing may drop the last reference to the window, and this widget goes with it, so
            // nothing of the widget is used after the call.
            core::Ref<Window> keep(window);
            window->performClose(nullptr);
        });
}

void WindowWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (Window *window = _window)
        guarded([window] {
            // Laid out before the change is announced, so that delegates and observers find the
            // contents at their new sizes.
            window->impl().widget->layoutContents();
            window->impl().noteFrameChange();
        });
}

void WindowWidget::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (Window *window = _window)
        guarded([window] { window->impl().noteFrameChange(); });
}

void WindowWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only gaining activation is passed on; losing it also sends ActivationChange, but
    // isActiveWindow is then false.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        if (Window *window = _window)
            guarded([window] { app().windowActivated(window); });
}

} // namespace detail

// Frames.

core::Rect Window::Impl::frameOfWidget() const
{
    // After Qt deleted the widget the last known frame still answers.
    if (!widget)
        return lastFrame;
    const QRect g = widget->geometry();
    const QRect screen = detail::primaryScreenGeometry();
    const int left = widget->drawerWidth(true), right = widget->drawerWidth(false);
    // The frame leaves the drawers out and measures y from the screen's bottom to the window's
    // bottom edge. QRect's bottom is y + height - 1, hence the extra 1: on a screen 1080 high, a
    // widget at y 100 with height 300 has bottom 399 and gives y 680.
    return {double(g.x() + left - screen.x()),
            double(screen.y() + screen.height() - g.bottom() - 1), double(g.width() - left - right),
            double(g.height())};
}

// The inverse of frameOfWidget: the open drawers' widths are added around the frame again. A width
// or height below 1 becomes 1 before the drawers are added.
QRect Window::Impl::widgetGeometryForFrame(const core::Rect &frame) const
{
    const QRect screen = detail::primaryScreenGeometry();
    const int left = widget ? widget->drawerWidth(true) : 0;
    const int right = widget ? widget->drawerWidth(false) : 0;
    // Qt wants the top edge: on a screen 1080 high, a frame at y 680 with height 300 reaches up to
    // 980, so the widget's top is 100.
    const int top = screen.y() + screen.height() - rounded(frame.maxY());
    return {rounded(frame.origin.x) + screen.x() - left, top,
            std::max(1, rounded(frame.width()) + left + right),
            std::max(1, rounded(frame.height()))};
}

void Window::Impl::noteFrameChange()
{
    // Called both from Qt's events and right after geometry is set, so the same change can arrive
    // twice; the comparison drops the repeat.
    const core::Rect now = frameOfWidget();
    if (now == lastFrame)
        return;
    const core::Rect old = lastFrame;
    // Stored before the announcements, because a handler may set the frame again and come back
    // here; it must then compare with the new frame.
    lastFrame = now;
    if (old.size != now.size)
        announce("windowDidResize:", WindowDidResizeNotification);
    if (old.origin != now.origin)
        announce("windowDidMove:", WindowDidMoveNotification);
    saveFrame();
}

void Window::Impl::saveFrame()
{
    if (autosaveName.isEmpty())
        return;
    // Each save cancels the pending synchronize and asks for a new one, so a burst of moves ends
    // in one write. The selector given to both calls ties the cancel to the perform.
    core::UserDefaults *defaults = core::UserDefaults::standardUserDefaults();
    defaults->setObjectForKey(core::str(lastFrame.toString()), FramePrefix + autosaveName);
    // Written once the moves of this event are done, also under a modal run.
    core::RunLoop::currentRunLoop()->cancelPerformsWithTargetSelectorArgument(
        defaults, core::Selector("synchronize"), nullptr);
    core::RunLoop::currentRunLoop()->performAfterDelay(
        core::Id(defaults), 0.0, [defaults] { defaults->synchronize(); },
        {core::RunLoopCommonModes}, core::Selector("synchronize"));
}

void Window::Impl::updateTitle()
{
    if (!widget)
        return;
    // Qt puts its modified mark where [*] stands and removes the placeholder otherwise; without it
    // the edited state would not show in the title.
    widget->setWindowTitle(title + QStringLiteral("[*]"));
    widget->setWindowModified(documentEdited);
}

void Window::Impl::fillMenuBar()
{
    // The bar borrows the actions of the main menu's items, so it must be refilled when the menu
    // changes. A panel gets none, and its bar height is therefore 0. The widget must exist; the
    // callers see to that.
    QMenuBar *bar = widget->menuBar();
    bar->clear();
    if (!isPanel)
        if (Menu *menu = Application::sharedApplication()->mainMenu())
            for (int i = 0; i < menu->numberOfItems(); ++i)
                bar->addAction(menu->itemAtIndex(i)->impl().action);
}

void Window::Impl::rebuildMenuBar()
{
    if (!widget)
        return;
    const int before = widget->menuBarHeight();
    fillMenuBar();
    const int after = widget->menuBarHeight();
    if (before != after) {
        // The content area keeps its size; the frame grows or shrinks at the top.
        core::Rect f = frameOfWidget();
        // The origin is the bottom left corner, so only the top edge moves: when the bar goes from
        // 0 to 22, a frame 300 high becomes 322 and the content stays where it was.
        f.size.height += after - before;
        widget->setGeometry(widgetGeometryForFrame(f));
    }
    widget->layoutContents();
    noteFrameChange();
}

void Window::Impl::announce(const char *delegateSelector, const QString &notification)
{
    // A window still being made has no delegate and no observers yet (and must not be
    // owned by a Ref before its maker's).
    if (self->retainCount() == 0)
        return;
    // The delegate, told first, or an observer may release the window; this Ref holds it until
    // both have been told.
    core::Ref<Window> keep(self);
    auto note = core::Notification::notificationWithNameObjectUserInfo(notification, keep);
    const core::Selector sel(delegateSelector);
    if (delegate && delegate->respondsToSelector(sel)) {
        core::Argument arg(note);
        delegate->perform(sel, std::span<const core::Argument>(&arg, 1));
    }
    core::NotificationCenter::defaultCenter()->postNotification(note);
}

// Mouse tracking.

void Window::Impl::beginTracking(View *view, bool right)
{
    // An older tracking is closed first, so its run loop mode scope ends before the new one
    // begins.
    endTracking();
    tracking = std::make_unique<Tracking>();
    tracking->view = view;
    tracking->right = right;
    // The scope belongs to the tracking, so the reset in endTracking also ends the tracking mode.
    tracking->mode = std::make_unique<core::RunLoop::ModeScope>(core::EventTrackingRunLoopMode);
}

void Window::Impl::endTracking()
{
    tracking.reset();
}

void Window::Impl::forgetTrackingInside(const View *view)
{
    // Ends a press whose view lies inside the given one, so later drags and the release are not
    // sent there.
    if (tracking && tracking->view && tracking->view->isDescendantOf(view))
        endTracking();
}

View *Window::Impl::viewForEvent(const core::Ref<Event> &event) const
{
    // An event from Qt goes to the nearest view around its receiver, but only if that view is in
    // this window. An event without a receiver is placed by hit testing its location.
    if (auto *receiver = qobject_cast<QWidget *>(event->qtReceiver())) {
        View *view = View::viewContainingWidget(receiver);
        return view && view->window() == self ? view : nullptr;
    }
    return contentView ? contentView->hitTest(event->locationInWindow()) : nullptr;
}

void Window::Impl::dispatchMouse(const core::Ref<Event> &event)
{
    switch (event->type()) {
    case EventType::LeftMouseDown:
    case EventType::RightMouseDown: {
        const bool right = event->type() == EventType::RightMouseDown;
        core::Ref<View> view(viewForEvent(event));
        // Clears a press whose release did not arrive here.
        endTracking();
        // A left click into a window that is not key makes it key and is then used up, unless the
        // view accepts the first mouse. A right click goes through without changing the key
        // window.
        if (!self->isKeyWindow() && !right) {
            if (self->canBecomeKeyWindow())
                self->makeKeyWindow();
            if (!view || !view->acceptsFirstMouse(event))
                return;
        }
        if (!view)
            return;
        // The focus moves before the view hears of the click. The answer is not looked at: if the
        // old responder refuses to resign, the click is still delivered.
        if (!right && view->acceptsFirstResponder())
            self->makeFirstResponder(view.get());
        // Must come before mouseDown, because trackMouseEvents takes a handler only while a
        // tracking exists, and views call it from there.
        beginTracking(view.get(), right);
        if (right)
            view->rightMouseDown(event);
        else
            view->mouseDown(event);
        return;
    }
    case EventType::LeftMouseDragged:
    case EventType::RightMouseDragged:
        // Without a press in this window a drag goes nowhere. With one it stays with the pressed
        // view, or its handler, even when the pointer has left the view.
        if (tracking) {
            core::Ref<View> view = tracking->view;
            if (tracking->handler)
                tracking->handler(event);
            else if (event->type() == EventType::RightMouseDragged)
                view->rightMouseDragged(event);
            else
                view->mouseDragged(event);
        }
        return;
    case EventType::LeftMouseUp:
    case EventType::RightMouseUp:
        if (tracking) {
            core::Ref<View> view = tracking->view;
            // Moved out of the tracking, so the function stays whole if its own call ends the
            // tracking.
            auto handler = std::move(tracking->handler);
            if (handler)
                handler(event);
            else if (event->type() == EventType::RightMouseUp)
                view->rightMouseUp(event);
            else
                view->mouseUp(event);
            // Ended after the release is handled, so the view still sees the tracking mode during
            // mouseUp.
            endTracking();
        }
        return;
    case EventType::MouseMoved:
        if (acceptsMouseMoved)
            if (View *view = viewForEvent(event))
                view->mouseMoved(event);
        return;
    case EventType::ScrollWheel:
        if (View *view = viewForEvent(event))
            view->scrollWheel(event);
        return;
    case EventType::KeyDown:
    case EventType::KeyUp:
    case EventType::FlagsChanged:
        return;
    }
}

void Window::Impl::dispatchKey(const core::Ref<Event> &event)
{
    QWidget *focus = widget ? widget->focusWidget() : nullptr;
    // A focus widget outside this window's widget does not count.
    if (focus && !widget->isAncestorOf(focus))
        focus = nullptr;
    // Keys go where Qt's focus is; the first responder follows it.
    focusMovedTo(focus);
    const bool textInput = textInputUsesKey(focus, dynamic_cast<QKeyEvent *>(event->qtEvent()));
    // The window's views come first (Return presses the default button, also from a text
    // field); a text input keeps the other keys it uses.
    if (event->type() == EventType::KeyDown && contentView &&
        (!textInput || isReturnOrEscape(*event)) && contentView->performKeyEquivalent(event))
        return;
    // Menus come second, and a text input's own keys skip them: typing a letter in a field does
    // not set off a menu item with that key.
    if (event->type() == EventType::KeyDown && !textInput) {
        if (Menu *menu = Application::sharedApplication()->mainMenu())
            if (menu->performKeyEquivalent(event))
                return;
    }
    // Not null: the window itself answers when no other responder is set.
    Responder *responder = self->firstResponder();
    // A focused widget that no view owns (a part of a control, a widget of an interface
    // file) has the first go; what it leaves climbs from the view around it.
    if (focus && focus != widget && !View::viewForWidget(focus) && event->qtEvent()) {
        QEvent *qtEvent = event->qtEvent();
        // Taken off the event first, so that the views the key climbs to do not hand the same Qt
        // event to their widgets a second time.
        event->setQtEvent(nullptr, nullptr);
        if (detail::deliverNatively(focus, qtEvent))
            return;
        // Only a view of this window replaces the first responder as the start of the climb.
        if (View *around = View::viewContainingWidget(focus); around && around->window() == self)
            responder = around;
    }
    switch (event->type()) {
    case EventType::KeyDown:
        responder->keyDown(event);
        return;
    case EventType::KeyUp:
        responder->keyUp(event);
        return;
    case EventType::FlagsChanged:
        responder->flagsChanged(event);
        return;
    default:
        return;
    }
}

// The window.

Window::Window() : d(std::make_unique<Impl>())
{
    init({0, 0, 200, 100}, StandardWindowMask, false);
}

Window::Window(const core::Rect &contentRect, unsigned styleMask) : d(std::make_unique<Impl>())
{
    init(contentRect, styleMask, false);
}

Window::Window(const core::Rect &contentRect, unsigned styleMask, bool isPanel)
    : d(std::make_unique<Impl>())
{
    init(contentRect, styleMask, isPanel);
}

core::Ref<Window> Window::initWithContentRectStyleMask(const core::Rect &contentRect,
                                                       unsigned styleMask)
{
    return core::make<Window>(contentRect, styleMask);
}

void Window::init(const core::Rect &contentRect, unsigned styleMask, bool isPanel)
{
    Application *application = Application::sharedApplication();
    // The back pointer and flags are set before the steps below, which read them; fillMenuBar, for
    // one, needs isPanel.
    d->self = this;
    d->styleMask = styleMask;
    d->isPanel = isPanel;
    d->widget = new detail::WindowWidget(this);
    Qt::WindowFlags flags = Qt::Window;
    if (styleMask == BorderlessWindowMask)
        flags |= Qt::FramelessWindowHint;
    d->widget->setWindowFlags(flags);
    // Qt would otherwise count this window when deciding to quit after the last one closes.
    d->widget->setAttribute(Qt::WA_QuitOnClose, false);
    application->impl().windowCreated(this);

    auto content = core::make<View>(core::Rect(0, 0, contentRect.width(), contentRect.height()));
    d->contentView = content;
    content->impl().window = this;
    // Qt hides a widget when its parent changes, so it has to be shown again to appear with the
    // window.
    content->widget()->setParent(d->widget);
    content->widget()->show();

    // The bar must be filled before its height is asked for: a content size of 200 by 100 with a
    // bar of 22 makes a frame of 200 by 122.
    d->fillMenuBar();
    core::Rect frame = contentRect;
    frame.size.height += d->widget->menuBarHeight();
    d->widget->setGeometry(d->widgetGeometryForFrame(frame));
    // Recorded here so that the first geometry is not announced later as a move or resize.
    d->lastFrame = d->frameOfWidget();
    d->widget->layoutContents();
    d->updateTitle();
}

Window::~Window()
{
    // Leaves the tracking mode while the window's parts are still there.
    d->endTracking();
    if (Application *application = Application::sharedApplication())
        application->impl().windowGone(this);
    // Drawers can outlive the window through other references, so their plain pointers back to it
    // are cleared.
    for (const auto &drawer : d->drawers)
        drawer->impl().parentWindow = nullptr;
    if (d->contentView) {
        View::Impl &content = d->contentView->impl();
        content.window = nullptr;
        // Qt deletes child widgets with their parent. Taking this one out lets a content view that
        // is still referenced elsewhere keep its widget.
        if (content.widget) {
            content.widget->hide();
            content.widget->setParent(nullptr);
        }
    }
    for (const auto &drawer : d->drawers)
        if (View *view = drawer->impl().contentView.get(); view && view->widget()) {
            view->impl().window = nullptr;
            view->widget()->hide();
            view->widget()->setParent(nullptr);
        }
    if (d->widget) {
        // Detached first, because deleting the widget can still send it events, which must not
        // reach a window half destroyed.
        d->widget->detach();
        delete d->widget.data();
    }
}

unsigned Window::styleMask() const
{
    return d->styleMask;
}

QWidget *Window::widget() const
{
    return d->widget.data();
}

Window *Window::windowForWidget(const QWidget *widget)
{
    // Looks at the top-level widget around the given one; nullptr comes back for null and for
    // top-levels that are no WindowWidget.
    auto *top = widget ? dynamic_cast<const detail::WindowWidget *>(widget->window()) : nullptr;
    return top ? top->window() : nullptr;
}

View *Window::contentView() const
{
    return d->contentView.get();
}

void Window::setContentView(const core::Ref<View> &view)
{
    if (view == d->contentView)
        return;
    if (d->contentView) {
        View::Impl &old = d->contentView->impl();
        // Told while its window pointer is still set, so that a first responder inside it is
        // forgotten before the view goes.
        old.leavingWindow(this);
        old.window = nullptr;
        if (old.widget) {
            // Hidden and unparented, so the old view keeps its widget and can be used in another
            // place.
            old.widget->hide();
            old.widget->setParent(nullptr);
        }
    }
    d->contentView = view;
    if (!view)
        return;
    // A view is either a subview or a content view, so its old superview must let go first.
    view->removeFromSuperviewWithoutNeedingDisplay();
    view->impl().window = this;
    if (QWidget *w = view->widget()) {
        w->setParent(d->widget);
        // The change of parent hid the widget; it is shown again unless the view itself is set
        // hidden.
        if (!view->isHidden())
            w->show();
    }
    // The view takes the size of the content area, whatever its own frame was.
    if (d->widget)
        d->widget->layoutContents();
}

QString Window::title() const
{
    return d->title;
}

void Window::setTitle(const QString &title)
{
    d->title = title;
    d->updateTitle();
}

void Window::setTitleWithRepresentedFilename(const QString &path)
{
    const QFileInfo info(path);
    setTitle(info.fileName() + QStringLiteral(" \u2014 ") + info.absolutePath());
}

core::Rect Window::frame() const
{
    return d->frameOfWidget();
}

void Window::setFrameDisplay(const core::Rect &frame, bool display)
{
    if (!d->widget)
        return;
    // Qt holds back move and resize events of a hidden widget until it is shown, so the layout and
    // the announcement are done here directly. If the events arrive as well, noteFrameChange finds
    // nothing new.
    d->widget->setGeometry(d->widgetGeometryForFrame(frame));
    d->widget->layoutContents();
    d->noteFrameChange();
    if (display)
        d->widget->update();
}

void Window::setFrameOrigin(core::Point origin)
{
    core::Rect f = frame();
    f.origin = origin;
    setFrameDisplay(f, true);
}

void Window::setContentSize(core::Size size)
{
    core::Rect f = frame();
    // The menu bar comes on top of the asked size: 300 by 200 with a bar of 22 makes a frame 222
    // high. The origin stays, so the window grows upward.
    f.size = {size.width, size.height + (d->widget ? d->widget->menuBarHeight() : 0)};
    setFrameDisplay(f, true);
}

core::Rect Window::contentRectForFrameRect(const core::Rect &frame) const
{
    const double bar = d->widget ? d->widget->menuBarHeight() : 0;
    // The bar is cut off the top, and since y counts from the bottom the origin does not change: a
    // frame 222 high with a bar of 22 leaves 200.
    return {frame.origin.x, frame.origin.y, frame.width(), std::max(0.0, frame.height() - bar)};
}

core::Size Window::minSize() const
{
    return d->minSize;
}

void Window::setMinSize(core::Size size)
{
    d->minSize = size;
    if (d->widget)
        d->widget->setMinimumSize(std::max(0, rounded(size.width)),
                                  std::max(0, rounded(size.height)));
}

void Window::center()
{
    const QRect screen = detail::primaryScreenGeometry();
    core::Rect f = frame();
    // Frames count from the screen's own left and bottom edges, so its position is not added. A
    // window 400 wide on a screen 1920 wide gets x 760.
    f.origin.x = std::floor((screen.width() - f.width()) / 2);
    // A little above the middle, where the eye looks first.
    f.origin.y = std::floor((screen.height() - f.height()) * 2 / 3);
    setFrameDisplay(f, true);
}

bool Window::setFrameAutosaveName(const QString &name)
{
    // Set before the restore, so that the frame change it causes is saved under the new name. An
    // empty name ends the saving.
    d->autosaveName = name;
    if (name.isEmpty())
        return true;
    const QString saved =
        core::UserDefaults::standardUserDefaults()->stringForKey(FramePrefix + name);
    if (!saved.isNull()) {
        const core::Rect restored = core::Rect::fromString(saved);
        // A stored text that yields an empty rectangle is ignored and the window keeps its frame.
        if (!restored.isEmpty())
            setFrameDisplay(restored, true);
    }
    // Stores the present frame even if nothing was restored, so the name has an entry from now on.
    d->saveFrame();
    return true;
}

QString Window::frameAutosaveName() const
{
    return d->autosaveName;
}

// Ordering and key status.

void Window::orderFront(const core::Id &)
{
    if (!d->widget)
        return;
    d->widget->layoutContents();
    d->widget->show();
    // The offscreen platform keeps no stacking order and says so on every raise.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        d->widget->raise();
    app().windowOrderedIn(this);
}

void Window::orderOut(const core::Id &)
{
    core::Ref<Window> keep(this);
    // A hidden window would not get the release that normally ends a press.
    d->endTracking();
    if (d->widget)
        d->widget->hide();
    app().windowOrderedOut(this);
}

void Window::makeKeyAndOrderFront(const core::Id &sender)
{
    // Shown before it becomes key, since focusMovedTo counts only the focus of a visible key
    // window.
    orderFront(sender);
    makeKeyWindow();
}

void Window::makeKeyWindow()
{
    app().makeKey(this, true);
}

bool Window::isVisible() const
{
    return d->widget && d->widget->isVisible();
}

bool Window::isKeyWindow() const
{
    return app().keyWindow == this;
}

bool Window::isMainWindow() const
{
    return app().mainWindow == this;
}

bool Window::canBecomeKeyWindow() const
{
    return true;
}

bool Window::canBecomeMainWindow() const
{
    return true;
}

core::Object *Window::delegate() const
{
    return d->delegate;
}

void Window::setDelegate(core::Object *delegate)
{
    d->delegate = delegate;
}

// First responder.

Responder *Window::firstResponder() const
{
    // The window stands in when nothing else is set, so callers get no nullptr.
    return d->firstResponder ? d->firstResponder.get() : const_cast<Window *>(this);
}

bool Window::makeFirstResponder(Responder *responder)
{
    Responder *current = firstResponder();
    if (responder == current)
        return true;
    core::Ref<Window> keep(this);
    // A refusal leaves both the responder and Qt's focus as they were, and this is the one case
    // that answers NO.
    if (current != this && !current->resignFirstResponder())
        return false;
    d->firstResponder = nullptr;
    // Makes focusMovedTo ignore the focus changes caused below; otherwise they would come back as
    // a second change of responder.
    d->settingFocus = true;
    // Clears the flag on each way out. Declared after keep, it runs before the window can be
    // released, while the flag still exists.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{d->settingFocus};
    // nil, the window itself or a responder that declines leaves the window as first responder,
    // and the answer is still YES.
    if (!responder || responder == this || !responder->becomeFirstResponder()) {
        // Taking the focus ends the edit of a text field.
        if (d->widget && d->widget->focusWidget())
            d->widget->setFocus(Qt::OtherFocusReason);
        return true;
    }
    d->firstResponder = responder;
    if (auto *view = dynamic_cast<View *>(responder); view && view->widget())
        view->widget()->setFocus(Qt::OtherFocusReason);
    return true;
}

// The other direction of makeFirstResponder: Qt's focus has already moved, and the first responder
// is brought after it.
void Window::Impl::focusMovedTo(QWidget *now)
{
    // Activations that the window system delivers late may move Qt's focus in a window
    // that has been hidden meanwhile; only the key window's focus counts.
    if (settingFocus || !now || !self->isVisible() || !self->isKeyWindow())
        return;
    View *view = View::viewContainingWidget(now);
    if (!view || view->window() != self || view == firstResponder.get() ||
        !view->acceptsFirstResponder())
        return;
    core::Ref<Responder> previous(self->firstResponder());
    // The answer is not asked for, since a refusal could not bring back the focus that has already
    // moved.
    if (previous.get() != self)
        previous->resignFirstResponder();
    firstResponder = view;
    view->becomeFirstResponder();
}

View *Window::initialFirstResponder() const
{
    return d->initialFirstResponder.get();
}

void Window::setInitialFirstResponder(View *view)
{
    d->initialFirstResponder = view;
}

// Events.

void Window::sendEvent(const core::Ref<Event> &event)
{
    CORE_ASSERT(event);
    switch (event->type()) {
    case EventType::KeyDown:
    case EventType::KeyUp:
    case EventType::FlagsChanged:
        d->dispatchKey(event);
        return;
    case EventType::LeftMouseDown:
    case EventType::LeftMouseUp:
    case EventType::RightMouseDown:
    case EventType::RightMouseUp:
    case EventType::MouseMoved:
    case EventType::LeftMouseDragged:
    case EventType::RightMouseDragged:
    case EventType::ScrollWheel:
        d->dispatchMouse(event);
        return;
    }
}

void Window::trackMouseEvents(std::function<void(const core::Ref<Event> &)> handler)
{
    // Meant to be called during a press, such as from mouseDown: the handler then gets the drags
    // and the release in place of the view. Outside a press it is dropped.
    if (d->tracking)
        d->tracking->handler = std::move(handler);
}

bool Window::acceptsMouseMovedEvents() const
{
    return d->acceptsMouseMoved;
}

void Window::setAcceptsMouseMovedEvents(bool flag)
{
    d->acceptsMouseMoved = flag;
}

void Window::setDocumentEdited(bool flag)
{
    d->documentEdited = flag;
    d->updateTitle();
}

bool Window::isDocumentEdited() const
{
    return d->documentEdited;
}

// Closing.

void Window::performClose(const core::Id &)
{
    core::Ref<Window> keep(this);
    const core::Selector should("windowShouldClose:");
    core::Argument self{core::Id(this)};
    // The delegate's answer decides when it has the method; only otherwise is the window asked, if
    // its class has it. A NO from the one asked keeps the window open, and with neither it closes
    // at once.
    if (d->delegate && d->delegate->respondsToSelector(should)) {
        if (!d->delegate->perform(should, std::span<const core::Argument>(&self, 1)).boolValue())
            return;
    } else if (respondsToSelector(should)) {
        if (!perform(should, std::span<const core::Argument>(&self, 1)).boolValue())
            return;
    }
    close();
}

void Window::close()
{
    // A windowWillClose: handler that calls close again returns here instead of announcing a
    // second time.
    if (d->closing)
        return;
    core::Ref<Window> keep(this);
    d->closing = true;
    // Cleared at the end, so a window that is ordered in again can be closed again. It is declared
    // after keep because the flag lives in the window.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{d->closing};
    d->announce("windowWillClose:", WindowWillCloseNotification);
    // Works on a copy, as closing a drawer may change the window's list during the loop.
    for (const auto &drawer : std::vector<core::Ref<Drawer>>(d->drawers))
        drawer->close();
    orderOut(nullptr);
    // Written now instead of waiting for the delayed synchronize of saveFrame.
    if (!d->autosaveName.isEmpty())
        core::UserDefaults::standardUserDefaults()->synchronize();
}

// Drawers.

void Window::addDrawer(const core::Ref<Drawer> &drawer)
{
    CORE_ASSERT(drawer);
    // A drawer listed twice would have its width counted twice by drawerWidth.
    if (std::find(d->drawers.begin(), d->drawers.end(), drawer) == d->drawers.end())
        d->drawers.push_back(drawer);
}

void Window::removeDrawer(const Drawer *drawer)
{
    // Compared by address; a drawer that is not in the list changes nothing.
    std::erase_if(d->drawers, [drawer](const core::Ref<Drawer> &dr) { return dr.get() == drawer; });
}

} // namespace ui
