/*
 * Places a new window beside the rightmost suitable one, found in a single pass over the
 * application's windows.
 */
#include "FBApplication.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Window.h>

#include <platform/core/values/Array.h>

namespace panelore {

void FBApplication::positionNewWindow(ui::Window *window)
{
    if (!window)
        return;
    const ui::Window *reference = nullptr;
    const core::Ref<core::Array> windows = ui::Application::sharedApplication()->windows();
    for (const core::Id &object : *windows) {
        const auto *other = static_cast<const ui::Window *>(object.get());
        if (other == window || !other->isVisible() || !other->canBecomeKeyWindow() ||
            !other->canBecomeMainWindow())
            continue;
        const double x = other->frame().origin.x;
        // Origins at x 100 and 400 make the second the reference; on a tie the earlier window in
        // the list stays.
        if (x > 0 && (!reference || x > reference->frame().origin.x))
            reference = other;
    }
    if (!reference)
        return;
    const core::Point origin = reference->frame().origin;
    // A reference at (400, 300) puts the window at (480, 240).
    window->setFrameOrigin({origin.x + 80.0, origin.y - 60.0});
}

} // namespace panelore
