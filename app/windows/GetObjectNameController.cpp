/*
 * Asks for a name in a modal panel and returns what was typed. Loading the interface file fills
 * the panel and field through the registered setters, and runWithTitle returns nil at once if
 * either is not set.
 */
#include "GetObjectNameController.h"

#include "ui_GetObjectName.h"

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace quillary {

CORE_DEFINE_CLASS(GetObjectNameController, ModalPanelController, "GetObjectNameController")
{
    c.method("setNameField:", [](GetObjectNameController &o, const core::Id &v) {
        o.setNameField(core::cast<ui::TextField>(v));
    });
    c.method("runWithTitle:", &GetObjectNameController::runWithTitle);
}

namespace {

// The file name here must match the one init loads.
const ui::NibRegistrar nameFile("GetObjectName", "GetObjectNameController",
                                &ui::designerWidgets<Ui::GetObjectName>);

} // namespace

GetObjectNameController::GetObjectNameController() = default;

void GetObjectNameController::init()
{
    loadInterface(QStringLiteral("GetObjectName"));
}

GetObjectNameController::~GetObjectNameController() = default;

GetObjectNameController *GetObjectNameController::controller()
{
    return sharedPrompt<GetObjectNameController>();
}

core::Ref<core::String> GetObjectNameController::runWithTitle(const QString &title)
{
    if (!panel() || !_nameField)
        return {};
    panel()->setTitle(title);
    // The prompt is shared, so the name from the previous run is cleared first.
    _nameField->setStringValue(QString());
    if (!runPanel())
        return {};
    // An empty string still means confirmed; only nil means no answer.
    return core::str(_nameField->stringValue());
}

} // namespace quillary
