/*
 * Shows a value of the selected object as the chosen cell of a radio matrix and writes the user's
 * choice back. subjectChanged enables or disables the cells, then looks for a tag, then for a
 * title, and clears the matrix if it finds neither. selectionChanged takes the opposite way and
 * offers both tag and title. The matrix mode is shared state: Radio while a value is shown, Track
 * while there is none.
 */
#include "FBRadioMatrixAssociation.h"

#include "AssociationValues_p.h"

#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBRadioMatrixAssociation, FBAssociation, "FBRadioMatrixAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBRadioMatrixAssociation::aspects()); });
    c.method("selectionChanged:", &FBRadioMatrixAssociation::selectionChanged);
}

FBRadioMatrixAssociation::~FBRadioMatrixAssociation() = default;

core::Ref<core::Array> FBRadioMatrixAssociation::aspects()
{
    static const core::Ref<core::Array> list = core::Array::with(
        {core::str(detail::SelectedTagAspect), core::str(detail::SelectedTitleAspect)});
    return list;
}

core::Ref<core::Array> FBRadioMatrixAssociation::classAspects() const
{
    return aspects();
}

ui::Matrix *FBRadioMatrixAssociation::matrix() const
{
    return dynamic_cast<ui::Matrix *>(_displayObject.get());
}

void FBRadioMatrixAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (ui::Matrix *m = matrix()) {
        m->setTarget(this);
        m->setAction(core::Selector("selectionChanged:"));
    }
}

void FBRadioMatrixAssociation::breakConnection()
{
    keepUntilEndOfEvent();
    if (ui::Matrix *m = matrix()) {
        m->setTarget(nullptr);
        // The row count bounds the tags: three rows mean tags 0, 1 and 2. A tag without a cell is
        // passed over.
        for (long tag = 0; tag < m->numberOfRows(); ++tag)
            if (ui::ButtonCell *cell = m->cellWithTag(tag))
                cell->setEnabled(true);
        m->deselectAllCells();
    }
    FBAssociation::breakConnection();
}

void FBRadioMatrixAssociation::subjectChanged()
{
    ui::Matrix *m = matrix();
    if (!m || !isConnected())
        return;
    // The group of the tag decides whether the cells are enabled; that of the title counts when no
    // tag is bound.
    core::Ref<keelstone::FBDisplayGroup> group = displayGroupForAspect(detail::SelectedTagAspect);
    if (!group)
        group = displayGroupForAspect(detail::SelectedTitleAspect);
    const bool enabled = group && group->selectedObject();
    for (long tag = 0; tag < m->numberOfRows(); ++tag)
        if (ui::ButtonCell *cell = m->cellWithTag(tag))
            cell->setEnabled(enabled);
    // A tag value settles the matter; the title is consulted only when there is none.
    if (const core::Id tag = valueForAspect(detail::SelectedTagAspect)) {
        m->setMode(ui::MatrixMode::Radio);
        const auto number = core::cast<core::Number>(tag);
        // The number 2 selects the cell of tag 2; a value of another type becomes -1, outside the
        // tags of the rows.
        m->selectCellWithTag(number ? long(number->longLongValue()) : -1);
        return;
    }
    if (const core::Id title = valueForAspect(detail::SelectedTitleAspect)) {
        const QString text = detail::displayTextOfValue(title);
        for (long row = 0; row < m->numberOfRows(); ++row) {
            const ui::ButtonCell *cell = m->cellAtRowColumn(row, 0);
            // The whole text must agree, upper and lower case included.
            if (cell && cell->title() == text) {
                m->setMode(ui::MatrixMode::Radio);
                m->selectCellAtRowColumn(row, 0);
            }
        }
        return;
    }
    // The mode changes before the cells are deselected, so that the matrix can stand without a
    // selected cell.
    m->setMode(ui::MatrixMode::Track);
    m->deselectAllCells();
}

void FBRadioMatrixAssociation::selectionChanged(const core::Id &)
{
    ui::Matrix *m = matrix();
    if (!m)
        return;
    const core::Ref<FBRadioMatrixAssociation> keep(this);
    if (const ui::ButtonCell *cell = m->selectedCell()) {
        // Tag and title are both read before the first write, so the second write does not depend
        // on what the first sets off in the matrix.
        const long tag = cell->tag();
        const QString title = cell->title();
        setValueForAspect(core::Number::withLongLong(tag), detail::SelectedTagAspect);
        setValueForAspect(core::str(title), detail::SelectedTitleAspect);
    }
    // Ends the Track mode that subjectChanged sets when there is no value.
    m->setMode(ui::MatrixMode::Radio);
}

} // namespace panelore
