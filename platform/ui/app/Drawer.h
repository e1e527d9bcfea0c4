#pragma once

#include <platform/ui/UIExport.h>

#include "Responder.h"

#include <platform/core/values/Geometry.h>

#include <memory>

namespace ui {

class View;
class Window;

// Edges of a window, the platform's values; drawers open on the two X edges.
inline constexpr int MinXEdge = 0;
inline constexpr int MinYEdge = 1;
inline constexpr int MaxXEdge = 2;
inline constexpr int MaxYEdge = 3;

// Drawer states, the platform's values; opening and closing take no time here, so a drawer
// is always closed or open.
inline constexpr int DrawerClosedState = 0;
inline constexpr int DrawerOpeningState = 1;
inline constexpr int DrawerOpenState = 2;
inline constexpr int DrawerClosingState = 3;

// A pane that slides out of a window's left or right edge and shows its content view at
// the window's full content height. The window grows by the drawer's width while it is open
// (an opening on the left edge moves the window's left border outward), so the window's own
// frame and content stay where they are. The parent window keeps the drawer; the drawer's
// pointer to it is cleared when the window goes. The content view's next responder is the
// drawer, whose next responder is the parent window.
class UI_EXPORT Drawer : public Responder
{
    CORE_OBJECT(Drawer)
public:
    Drawer();
    Drawer(core::Size contentSize, int preferredEdge);
    ~Drawer() override;
    static core::Ref<Drawer> initWithContentSizePreferredEdge(core::Size contentSize,
                                                              int preferredEdge);

    [[nodiscard]] View *contentView() const;
    void setContentView(const core::Ref<View> &view);
    [[nodiscard]] Window *parentWindow() const;
    // Attaches the drawer to the window (which then keeps it); nil detaches it.
    void setParentWindow(Window *window);
    [[nodiscard]] core::Size contentSize() const;
    void setContentSize(core::Size size);
    // MinXEdge by default.
    [[nodiscard]] int preferredEdge() const;
    void setPreferredEdge(int edge);
    // The edge the drawer is open on; the preferred edge while it is closed.
    [[nodiscard]] int edge() const;

    void open();
    // MinXEdge opens on the left, any other edge on the right.
    void openOnEdge(int edge);
    void close();
    // Opens when closed, closes otherwise.
    void toggle(const core::Id &sender);
    [[nodiscard]] int state() const;

    [[nodiscard]] Responder *nextResponder() const override;

    struct Impl;
    [[nodiscard]] Impl &impl() const { return *d; }

private:
    std::unique_ptr<Impl> d;
};

} // namespace ui
