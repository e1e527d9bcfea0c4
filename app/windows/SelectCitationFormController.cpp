#include "SelectCitationFormController.h"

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
    // Never freed: its panel must not outlive the application object.
    static auto *shared = [] {
        auto *made =
            new core::Ref<SelectCitationFormController>(core::make<SelectCitationFormController>());
        (*made)->init();
        return made;
    }();
    return shared->get();
}

void SelectCitationFormController::init()
{
    loadInterface(QStringLiteral("SelectCitationForm"));
    if (!_matrix)
        return;
    auto prototype = core::make<ui::ButtonCell>();
    prototype->setButtonType(ui::ButtonType::Radio);
    _matrix->setPrototype(prototype);
    _matrix->setMode(ui::MatrixMode::Radio);
    const long rows = long(std::size(formTitles));
    _matrix->renewRowsColumns(rows, 1);
    for (long row = 0; row < rows; ++row)
        _matrix->cellAtRowColumn(row, 0)->setTitle(
            localizedString(QString::fromLatin1(formTitles[row])));
    _matrix->setCellSize({240, 22});
    _matrix->sizeToCells();
    _matrix->selectCellWithTag(0);
}

core::Ref<core::Number> SelectCitationFormController::runWithTitle(const QString &title)
{
    if (!panel() || !_matrix)
        return {};
    panel()->setTitle(title);
    if (!runPanel())
        return {};
    const ui::ButtonCell *selected = _matrix->selectedCell();
    return selected ? core::Number::withLongLong(selected->tag()) : core::Ref<core::Number>();
}

} // namespace quillary
