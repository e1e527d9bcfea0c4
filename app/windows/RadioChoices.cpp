/*
 * Rebuilds a matrix as a single column of radio buttons, one row for each title.
 */
#include "RadioChoices.h"

#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>

namespace quillary {

void fillRadioChoices(ui::Matrix &matrix, const QStringList &titles, double width)
{
    auto prototype = core::make<ui::ButtonCell>();
    prototype->setButtonType(ui::ButtonType::Radio);
    // The prototype must be set before the rows are renewed, because the matrix makes its new
    // cells from it.
    matrix.setPrototype(prototype);
    matrix.setMode(ui::MatrixMode::Radio);
    matrix.renewRowsColumns(long(titles.size()), 1);
    for (long row = 0; row < long(titles.size()); ++row)
        matrix.cellAtRowColumn(row, 0)->setTitle(titles.at(row));
    matrix.setCellSize({width, 22});
    matrix.sizeToCells();
    matrix.selectCellWithTag(0);
}

} // namespace quillary
