/*
 * Runs a panel modally and turns the way it ended into yes or no. runPanel blocks until a button
 * action reaches stopModal or abortModal, which hide the window and end the run with different
 * responses.
 */
#include "ModalPanelController.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>

#include <platform/core/runtime/Class.h>

namespace quillary {

CORE_DEFINE_CLASS(ModalPanelController, core::Object, "ModalPanelController")
{
    c.method("setPanel:", [](ModalPanelController &o, const core::Id &v) {
        o.setPanel(core::cast<ui::Panel>(v));
    });
    c.method("stopModal:", &ModalPanelController::stopModal);
    c.method("abortModal:", &ModalPanelController::abortModal);
}

ModalPanelController::ModalPanelController() = default;

ModalPanelController::~ModalPanelController() = default;

bool ModalPanelController::loadInterface(const QString &name)
{
    return ui::loadNibNamed(name, this);
}

bool ModalPanelController::runPanel()
{
    // The panel is missing when the interface did not load; that counts as not confirmed.
    if (!_panel)
        return false;
    return ui::Application::sharedApplication()->runModalForWindow(_panel.get()) ==
           ui::RunStoppedResponse;
}

void ModalPanelController::orderOutWindowOf(const core::Id &sender)
{
    const auto view = core::cast<ui::View>(sender);
    // The window holding the button is preferred; the prompt's own panel serves when the sender is
    // no view or is in no window.
    if (ui::Window *window = view ? view->window() : nullptr)
        window->orderOut(nullptr);
    else if (_panel)
        _panel->orderOut(nullptr);
}

void ModalPanelController::stopModal(const core::Id &sender)
{
    orderOutWindowOf(sender);
    ui::Application::sharedApplication()->stopModal();
}

void ModalPanelController::abortModal(const core::Id &sender)
{
    orderOutWindowOf(sender);
    ui::Application::sharedApplication()->abortModal();
}

} // namespace quillary
