#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/ui/app/Window.h>

namespace quillary {

// A window for palettes: it becomes key but never main, so the main window keeps the
// target of the menu actions while a palette is in front.
class QUILLARYAPP_EXPORT PaletteWindow : public ui::Window
{
    CORE_OBJECT(PaletteWindow)
public:
    PaletteWindow();
    PaletteWindow(const core::Rect &contentRect, unsigned styleMask);
    ~PaletteWindow() override;

    [[nodiscard]] bool canBecomeMainWindow() const override;
};

} // namespace quillary
