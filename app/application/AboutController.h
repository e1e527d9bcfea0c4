#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/ui/app/Window.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

namespace quillary {

// The about panel: loaded from "About" on first show, then only ordered front (never made
// key). One instance for the process.
class QUILLARYAPP_EXPORT AboutController : public core::Object
{
    CORE_OBJECT(AboutController)
public:
    static AboutController *sharedController();

    void show();
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }
    void setMainWin(const core::Ref<ui::Window> &window) { _mainWin = window; }

private:
    core::Ref<ui::Window> _mainWin;
};

} // namespace quillary
