/*
 * Asks the user for one of two citation forms in a modal panel and answers the choice as a number.
 * The matrix reaches the controller through "setMatrix:", init turns it into radio cells once the
 * interface file is loaded, and each run reads back the tag of the selected cell.
 */
#include "SelectCitationFormController.h"

#include "RadioChoices.h"

#include "ui_SelectCitationForm.h"

#include <app/application/AppStrings.h>

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>

namespace quillary {

CORE_DEFINE_CLASS(SelectCitationFormController, ModalPanelController,
                  "SelectCitationFormController")
{
    c.method("setMatrix:", [](SelectCitationFormController &o, const core::Id &v) {
        o.setMatrix(core::cast<ui::Matrix>(v));
    });
    c.method("runWithTitle:", &SelectCitationFormController::runWithTitle);
}

namespace {

const ui::NibRegistrar citationFile("SelectCitationForm", "SelectCitationFormController",
                                    &ui::designerWidgets<Ui::SelectCitationForm>);

// The forms in tag order.
const char *const formTitles[] = {"TextualCitation", "ParentheticalCitation"};

} // namespace

SelectCitationFormController::SelectCitationFormController() = default;

SelectCitationFormController::~SelectCitationFormController() = default;

SelectCitationFormController *SelectCitationFormController::controller()
{
    return sharedPrompt<SelectCitationFormController>();
}

void SelectCitationFormController::init()
{
    loadInterface(QStringLiteral("SelectCitationForm"));
    if (!_matrix)
        return;
    QStringList titles;
    // The position in formTitles decides the form: 0 is textual, 1 parenthetical. Reordering the
    // titles would change what a returned number means.
    for (const char *title : formTitles)
        titles << localizedString(QString::fromLatin1(title));
    fillRadioChoices(*_matrix, titles, 240);
}

core::Ref<core::Number> SelectCitationFormController::runWithTitle(const QString &title)
{
    // A missing panel or matrix gives the same nil as a cancelled panel, so callers can't tell the
    // two apart.
    if (!panel() || !_matrix)
        return {};
    panel()->setTitle(title);
    if (!runPanel())
        return {};
    const ui::ButtonCell *selected = _matrix->selectedCell();
    // Tag 0 is a valid choice, so callers must test the reference for nil and not the number for
    // zero. Confirming with no cell selected also gives nil.
    return selected ? core::Number::withLongLong(selected->tag()) : core::Ref<core::Number>();
}

} // namespace quillary
