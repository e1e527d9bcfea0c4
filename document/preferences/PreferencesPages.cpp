/*
 * Turns an existing matrix into a single column of radio cells. The prototype goes in before the
 * cells are made from it, and the size is fitted last, when the titles are known.
 */
#include "PreferencesPages_p.h"

#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>

namespace tessaline {

void setUpRadioMatrix(ui::Matrix *matrix, const QStringList &titles)
{
    if (!matrix)
        return;
    auto prototype = core::make<ui::ButtonCell>();
    prototype->setButtonType(ui::ButtonType::Radio);
    matrix->setPrototype(prototype);
    matrix->setMode(ui::MatrixMode::Radio);
    matrix->renewRowsColumns(titles.size(), 1);
    for (qsizetype row = 0; row < titles.size(); ++row)
        matrix->cellAtRowColumn(long(row), 0)->setTitle(titles.at(row));
    matrix->sizeToCells();
}

} // namespace tessaline
