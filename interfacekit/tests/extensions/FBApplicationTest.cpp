#include "../PaneloreTestEnvironment.h"

#include <interfacekit/extensions/FBApplication.h>

#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>

#include <tests/support/Printers.h>

using panelore::FBApplication;

namespace {

core::Ref<ui::Window> shownWindow(double x, double y)
{
    auto window = core::make<ui::Window>(core::Rect(x, y, 200, 100), ui::StandardWindowMask);
    window->orderFront(nullptr);
    return window;
}

} // namespace

// The new window goes 80 right of and 60 below the visible window farthest right that can
// become key and main; without one it stays where it is.
TEST(FBApplication, PositionsNewWindowsBesideTheRightmostOne)
{
    auto left = shownWindow(100, 300);
    auto right = shownWindow(300, 400);
    auto panel = core::make<ui::Panel>(core::Rect(700, 500, 100, 50), ui::TitledWindowMask);
    panel->orderFront(nullptr);
    auto fresh = core::make<ui::Window>(core::Rect(20, 30, 200, 100), ui::StandardWindowMask);
    FBApplication::positionNewWindow(fresh.get());
    EXPECT_EQ(fresh->frame().origin,
              core::Point(right->frame().origin.x + 80, right->frame().origin.y - 60));
    EXPECT_EQ(fresh->frame().origin.x, 380);

    // Only a panel, a hidden window and one at x 0: nothing to go by.
    left->orderOut(nullptr);
    right->orderOut(nullptr);
    auto atZero = shownWindow(0, 200);
    auto other = core::make<ui::Window>(core::Rect(20, 30, 200, 100), ui::StandardWindowMask);
    const core::Point before = other->frame().origin;
    FBApplication::positionNewWindow(other.get());
    EXPECT_EQ(other->frame().origin, before);
    atZero->orderOut(nullptr);
    panel->orderOut(nullptr);
}
