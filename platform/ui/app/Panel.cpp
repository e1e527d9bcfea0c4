/*
 * Narrows Window for auxiliary use: both constructors pass their rectangle and style mask on with
 * true as Window's third argument, and canBecomeMainWindow answers false whatever state the panel
 * is in.
 */
#include "Panel.h"

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(Panel, Window, "Panel")
{
    c.alias(QStringLiteral("NSPanel"));
}

Panel::Panel() : Window({0, 0, 200, 100}, TitledWindowMask | ClosableWindowMask, true) {}

Panel::Panel(const core::Rect &contentRect, unsigned styleMask)
    : Window(contentRect, styleMask, true)
{
}

Panel::~Panel() = default;

core::Ref<Panel> Panel::initWithContentRectStyleMask(const core::Rect &contentRect,
                                                     unsigned styleMask)
{
    return core::make<Panel>(contentRect, styleMask);
}

bool Panel::canBecomeMainWindow() const
{
    return false;
}

} // namespace ui
