#pragma once

#include "ModalPanelController.h"

#include <platform/ui/controls/Matrix.h>

namespace core {
class Number;
}

namespace quillary {

// The citation-form chooser: a panel with a column of radio cells, each tagged with a
// citation form (0 textual, 1 parenthetical), run modally. One instance for the process.
class QUILLARYAPP_EXPORT SelectCitationFormController : public ModalPanelController
{
    CORE_OBJECT(SelectCitationFormController)
public:
    SelectCitationFormController();
    ~SelectCitationFormController() override;
    static SelectCitationFormController *controller();

    // Loads "SelectCitationForm" and makes its cells.
    void init();
    // The selected cell's tag when confirmed, nil otherwise.
    core::Ref<core::Number> runWithTitle(const QString &title);

    [[nodiscard]] ui::Matrix *matrix() const { return _matrix.get(); }
    void setMatrix(const core::Ref<ui::Matrix> &matrix) { _matrix = matrix; }

private:
    core::Ref<ui::Matrix> _matrix;
};

} // namespace quillary
