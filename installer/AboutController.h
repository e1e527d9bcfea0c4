#pragma once

#include <platform/core/runtime/Object.h>

namespace ui {
class Window;
}

namespace quillsetup {

// The about window, one for the process, built the first time it is shown.
class AboutController : public core::Object
{
    CORE_OBJECT(AboutController)
public:
    static AboutController *sharedController();

    void show();
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }

private:
    core::Ref<ui::Window> _mainWin;
};

} // namespace quillsetup
