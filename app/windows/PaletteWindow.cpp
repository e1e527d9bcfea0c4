/*
 * Refuses main-window status and leaves all other behaviour to ui::Window, to which the sized
 * constructor passes its arguments unchanged.
 */
#include "PaletteWindow.h"

#include <platform/core/runtime/Class.h>

namespace quillary {

CORE_DEFINE_CLASS(PaletteWindow, ui::Window, "PaletteWindow") {}

PaletteWindow::PaletteWindow() = default;

PaletteWindow::PaletteWindow(const core::Rect &contentRect, unsigned styleMask)
    : ui::Window(contentRect, styleMask)
{
}

PaletteWindow::~PaletteWindow() = default;

bool PaletteWindow::canBecomeMainWindow() const
{
    return false;
}

} // namespace quillary
