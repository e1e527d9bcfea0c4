#pragma once

#include <platform/ui/UIExport.h>

#include "Window.h"

namespace ui {

// A window for auxiliary work (inspectors, modal prompts, alerts): it shows no menu bar
// (the main menu's key equivalents still work in it) and never becomes the main window.
class UI_EXPORT Panel : public Window
{
    CORE_OBJECT(Panel)
public:
    Panel();
    Panel(const core::Rect &contentRect, unsigned styleMask);
    ~Panel() override;
    static core::Ref<Panel> initWithContentRectStyleMask(const core::Rect &contentRect,
                                                         unsigned styleMask);

    [[nodiscard]] bool canBecomeMainWindow() const override;
};

} // namespace ui
