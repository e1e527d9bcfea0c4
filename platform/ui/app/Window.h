#pragma once

#include <platform/ui/UIExport.h>

#include "Responder.h"

#include <platform/core/values/Geometry.h>

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace ui {

class Drawer;
class View;

// Style masks of a window, the platform's values.
inline constexpr unsigned BorderlessWindowMask = 0;
inline constexpr unsigned TitledWindowMask = 1;
inline constexpr unsigned ClosableWindowMask = 2;
inline constexpr unsigned MiniaturizableWindowMask = 4;
inline constexpr unsigned ResizableWindowMask = 8;
inline constexpr unsigned StandardWindowMask =
    TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask;

// Notifications a window posts (object: the window), beside the delegate's calls of the
// same names ("windowDidBecomeKey:" and so on).
inline const QString WindowDidBecomeKeyNotification =
    QStringLiteral("NSWindowDidBecomeKeyNotification");
inline const QString WindowDidResignKeyNotification =
    QStringLiteral("NSWindowDidResignKeyNotification");
inline const QString WindowDidBecomeMainNotification =
    QStringLiteral("NSWindowDidBecomeMainNotification");
inline const QString WindowDidResignMainNotification =
    QStringLiteral("NSWindowDidResignMainNotification");
inline const QString WindowWillCloseNotification = QStringLiteral("NSWindowWillCloseNotification");
inline const QString WindowDidResizeNotification = QStringLiteral("NSWindowDidResizeNotification");
inline const QString WindowDidMoveNotification = QStringLiteral("NSWindowDidMoveNotification");

// A top-level window over a Qt widget that it owns. Its frame is in screen coordinates
// with the platform's orientation (origin at the bottom left of the primary screen, y
// upward) and covers the window's area without the decorations the window manager draws;
// the content view fills that area below the menu bar. Ordinary windows show the main menu
// in a menu bar of their own; panels show none.
//
// The application lists every window from its creation until it is freed, and keeps the
// visible ones alive; a closed window lives on while referenced. The delegate is not
// retained and receives, through the runtime when it answers them, windowShouldClose:
// (the window), windowWillClose:, windowDidBecomeKey:, windowDidResignKey:,
// windowDidBecomeMain:, windowDidResignMain:, windowDidResize: and windowDidMove: (the
// notification). Key and main window are the application's record: makeKeyWindow changes
// it at once (the old key window resigns before the new one becomes key), and so does
// activation by the user; the main window is the last key window that can become main.
class UI_EXPORT Window : public Responder
{
    CORE_OBJECT(Window)
public:
    // A titled, closable, resizable window with a content area of 200 by 100 points.
    Window();
    Window(const core::Rect &contentRect, unsigned styleMask);
    ~Window() override;
    static core::Ref<Window> initWithContentRectStyleMask(const core::Rect &contentRect,
                                                          unsigned styleMask);

    [[nodiscard]] unsigned styleMask() const;
    [[nodiscard]] View *contentView() const;
    // The view fills the content area from now on; the old content view leaves the window.
    void setContentView(const core::Ref<View> &view);

    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    // "name — folder" of the path.
    void setTitleWithRepresentedFilename(const QString &path);

    [[nodiscard]] core::Rect frame() const;
    void setFrameDisplay(const core::Rect &frame, bool display);
    void setFrame(const core::Rect &frame) { setFrameDisplay(frame, true); }
    void setFrameOrigin(core::Point origin);
    // Keeps the frame's origin (its bottom-left corner).
    void setContentSize(core::Size size);
    [[nodiscard]] core::Rect contentRectForFrameRect(const core::Rect &frame) const;
    [[nodiscard]] core::Size minSize() const;
    void setMinSize(core::Size size);
    // Puts the window in the middle of the screen.
    void center();
    // Restores the frame saved under the name in the user defaults ("NSWindow Frame <name>")
    // and saves every later move and resize there; an empty name stops the saving.
    bool setFrameAutosaveName(const QString &name);
    [[nodiscard]] QString frameAutosaveName() const;

    void orderFront(const core::Id &sender);
    void orderOut(const core::Id &sender);
    void makeKeyAndOrderFront(const core::Id &sender);
    void makeKeyWindow();
    [[nodiscard]] bool isVisible() const;
    [[nodiscard]] bool isKeyWindow() const;
    [[nodiscard]] bool isMainWindow() const;
    // YES for windows; a panel cannot become main.
    [[nodiscard]] virtual bool canBecomeKeyWindow() const;
    [[nodiscard]] virtual bool canBecomeMainWindow() const;

    [[nodiscard]] core::Object *delegate() const;
    void setDelegate(core::Object *delegate);

    // The window itself when no view is. makeFirstResponder asks the old responder to
    // resign and the new one to become; nil ends the edit in progress (a text field or a
    // table cell writes its value back) and leaves the window as first responder. Answers
    // whether the change happened.
    [[nodiscard]] Responder *firstResponder() const;
    bool makeFirstResponder(Responder *responder);
    // Made first responder when the window is first made key.
    [[nodiscard]] View *initialFirstResponder() const;
    void setInitialFirstResponder(View *view);

    // Every event of the window passes here: keys try the main menu's key equivalents
    // (unless the focused text field uses the key itself) and then go to the first
    // responder, climbing the responder chain; a press goes to the view under it, which
    // then gets the drags and the release of that press (or the tracking handler does).
    virtual void sendEvent(const core::Ref<Event> &event);
    // Until the release of the press in progress, its drags and its release go to the
    // handler instead of the pressed view's mouseDragged: and mouseUp:.
    void trackMouseEvents(std::function<void(const core::Ref<Event> &)> handler);
    // Whether moves without a pressed button reach the view under the pointer; NO by default.
    [[nodiscard]] bool acceptsMouseMovedEvents() const;
    void setAcceptsMouseMovedEvents(bool flag);

    // The edited mark that the title shows.
    void setDocumentEdited(bool flag);
    [[nodiscard]] bool isDocumentEdited() const;

    // Asks the delegate's windowShouldClose: and closes only on YES.
    void performClose(const core::Id &sender);
    // Sends windowWillClose: and orders the window out; never asks.
    void close();

    // The drawers attached to the window (the window keeps them).
    void addDrawer(const core::Ref<Drawer> &drawer);
    void removeDrawer(const Drawer *drawer);

    [[nodiscard]] QWidget *widget() const;
    [[nodiscard]] static Window *windowForWidget(const QWidget *widget);

    struct Impl;
    [[nodiscard]] Impl &impl() const { return *d; }

protected:
    // For panels: no menu bar.
    Window(const core::Rect &contentRect, unsigned styleMask, bool isPanel);

private:
    void init(const core::Rect &contentRect, unsigned styleMask, bool isPanel);
    std::unique_ptr<Impl> d;
};

} // namespace ui
