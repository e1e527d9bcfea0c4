#pragma once

#include "Window.h"

#include "Drawer.h"
#include "Event.h"
#include "View.h"

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenuBar;

namespace ui {

namespace detail {

// The top-level widget of a window: the menu bar across the top, below it the drawers
// open on the left and right and the content view between them. Closing it asks the
// window's performClose:; activation by the window system reaches the key-window record.
class WindowWidget final : public QWidget
{
public:
    explicit WindowWidget(Window *window);
    void detach() { _window = nullptr; }
    [[nodiscard]] Window *window() const { return _window; }

    // Shown only on ordinary windows while the main menu has items.
    [[nodiscard]] QMenuBar *menuBar() const { return _menuBar; }
    [[nodiscard]] int menuBarHeight() const;
    [[nodiscard]] int drawerWidth(bool left) const;
    void layoutContents();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Window *_window;    // not owned: the window owns this widget
    QMenuBar *_menuBar; // a child
};

// The screen geometry the platform's orientation is measured in.
[[nodiscard]] QRect primaryScreenGeometry();

} // namespace detail

struct Window::Impl
{
    Window *self; // not owned: the window this is part of
    QPointer<detail::WindowWidget> widget;
    unsigned styleMask = StandardWindowMask;
    bool isPanel = false;
    core::Ref<View> contentView;
    core::Object *delegate = nullptr;    // not owned
    core::Ref<Responder> firstResponder; // nil: the window itself
    core::Ref<View> initialFirstResponder;
    bool becameKeyBefore = false;
    QString title;
    bool documentEdited = false;
    QString autosaveName;
    core::Rect lastFrame;
    core::Size minSize;
    bool acceptsMouseMoved = false;
    std::vector<core::Ref<Drawer>> drawers;
    bool closing = false;
    bool settingFocus = false; // the window moves Qt's focus itself

    // The press in progress: its view, an optional handler, and the event-tracking mode.
    struct Tracking
    {
        core::Ref<View> view;
        bool right = false;
        std::function<void(const core::Ref<Event> &)> handler;
        std::unique_ptr<core::RunLoop::ModeScope> mode;
    };
    std::unique_ptr<Tracking> tracking;

    // Click counting across presses.
    double lastPressTime = -1;
    QPointF lastPressPoint;
    Qt::MouseButton lastPressButton = Qt::NoButton;
    int clickCount = 0;

    [[nodiscard]] core::Rect frameOfWidget() const;
    [[nodiscard]] QRect widgetGeometryForFrame(const core::Rect &frame) const;
    // After the frame may have changed: content layout, delegate calls, the saved frame.
    void noteFrameChange();
    void updateTitle();
    void saveFrame();
    void fillMenuBar();
    void rebuildMenuBar();
    void beginTracking(View *view, bool right);
    void endTracking();
    void forgetTrackingInside(const View *view);
    // Delegate call and notification of the name ("windowDidBecomeKey:" with
    // "NSWindowDidBecomeKeyNotification").
    void announce(const char *delegateSelector, const QString &notification);
    // Where a key of the window goes first: the focused widget and the responder.
    void dispatchKey(const core::Ref<Event> &event);
    void dispatchMouse(const core::Ref<Event> &event);
    // Qt moved the focus (a click on a text field, Tab): the view around it becomes first
    // responder when it accepts.
    void focusMovedTo(QWidget *widget);
    [[nodiscard]] View *viewForEvent(const core::Ref<Event> &event) const;
};

} // namespace ui
