/*
 * Asks for a scale in a modal panel with a pop-up and returns the chosen title, not a number. init
 * loads the interface and fills the pop-up once from the scroll view's titles; each run then
 * preselects the current scale.
 */
#include "ScaleController.h"

#include "ui_Scale.h"

#include <document/views/ScalingScrollView.h>

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/PopUpButton.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace quillary {

CORE_DEFINE_CLASS(ScaleController, ModalPanelController, "ScaleController")
{
    c.method("setPopup:", [](ScaleController &o, const core::Id &v) {
        o.setPopup(core::cast<ui::PopUpButton>(v));
    });
    c.method("runWithScaleFactor:", &ScaleController::runWithScaleFactor);
}

namespace {

const ui::NibRegistrar scaleFile("Scale", "ScaleController", &ui::designerWidgets<Ui::Scale>);

} // namespace

ScaleController::ScaleController() = default;

ScaleController::~ScaleController() = default;

// Returns a changeable reference; a new name has an effect only before the first call of
// controller, which loads the interface.
QString &ScaleController::interfaceName()
{
    static QString name = QStringLiteral("Scale");
    return name;
}

ScaleController *ScaleController::controller()
{
    return sharedPrompt<ScaleController>();
}

void ScaleController::init()
{
    loadInterface(interfaceName());
    if (!_popup)
        return;
    // Items that came with the interface file are replaced by the scroll view's own titles.
    _popup->removeAllItems();
    _popup->addItemsWithTitles(tessaline::ScalingScrollView::scalePopUpTitles());
}

core::Ref<core::String> ScaleController::runWithScaleFactor(double factor)
{
    if (!_popup)
        return {};
    // When the factor has no title, the selection from the previous run stays.
    if (const core::Ref<core::String> title =
            tessaline::ScalingScrollView::scalePopUpTitleForScaleFactor(float(factor)))
        _popup->selectItemWithTitle(core::textOf(title));
    if (!runPanel())
        return {};
    return core::str(_popup->titleOfSelectedItem());
}

} // namespace quillary
