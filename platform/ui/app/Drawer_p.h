#pragma once

#include "Drawer.h"

#include "View.h"

#include <platform/core/runtime/Ref.h>

namespace ui {

struct Drawer::Impl
{
    Drawer *self; // not owned: the drawer this is part of
    core::Ref<View> contentView;
    Window *parentWindow = nullptr; // not owned: the window keeps the drawer
    core::Size contentSize{150, 200};
    int preferredEdge = MinXEdge;
    int edge = MinXEdge;
    int state = DrawerClosedState;

    [[nodiscard]] bool isOpenOn(bool left) const
    {
        return state == DrawerOpenState && (edge == MinXEdge) == left;
    }
    // Places the content view's widget in the parent window (or takes it out).
    void attachContent();
};

} // namespace ui
