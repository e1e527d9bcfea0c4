/*
 * Keeps one about panel for the process and loads its interface on demand. show loads "About" with
 * the controller as owner, relies on that load to fill _mainWin through the registered
 * "setMainWin:", and then orders the window front.
 */
#include "AboutController.h"

#include "ui_About.h"

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>

#include <platform/core/runtime/Class.h>

namespace quillary {

CORE_DEFINE_CLASS(AboutController, core::Object, "AboutController")
{
    c.method("setMainWin:", [](AboutController &o, const core::Id &v) {
        o.setMainWin(core::cast<ui::Window>(v));
    });
    c.method("show", &AboutController::show);
}

namespace {

const ui::NibRegistrar aboutFile("About", "AboutController", &ui::designerWidgets<Ui::About>);

} // namespace

AboutController *AboutController::sharedController()
{
    // Never freed: its window must not outlive the application object.
    static auto *controller = new core::Ref<AboutController>(core::make<AboutController>());
    return controller->get();
}

void AboutController::show()
{
    // The window is tested again after the load: a load that sets none shows nothing, and the next
    // show tries again.
    if (!_mainWin)
        ui::loadNibNamed(QStringLiteral("About"), this);
    if (_mainWin)
        _mainWin->orderFront(nullptr);
}

} // namespace quillary
