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

bool Panel::canBecomeMainWindow() const
{
    return false;
}

} // namespace ui
