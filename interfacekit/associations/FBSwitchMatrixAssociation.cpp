/*
 * Maps the bits of one integer to the rows of a switch matrix and back. subjectChanged spreads the
 * bound number over the cells, and matrixClicked gathers the states of the cells into a new
 * number. Both take the cell's tag as the bit position and stop at the same row limit, so a number
 * written by one is read alike by the other.
 */
#include "FBSwitchMatrixAssociation.h"

#include "AssociationValues_p.h"

#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <algorithm>
#include <cstdint>

namespace panelore {

CORE_DEFINE_CLASS(FBSwitchMatrixAssociation, FBAssociation, "FBSwitchMatrixAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBSwitchMatrixAssociation::aspects()); });
    c.method("matrixClicked:", &FBSwitchMatrixAssociation::matrixClicked);
}

namespace {

// The bits are one 32-bit integer.
constexpr long MaximumRows = 32;

} // namespace

FBSwitchMatrixAssociation::~FBSwitchMatrixAssociation() = default;

core::Ref<core::Array> FBSwitchMatrixAssociation::aspects()
{
    static const core::Ref<core::Array> list = core::Array::with({core::str(detail::ValueAspect)});
    return list;
}

core::Ref<core::Array> FBSwitchMatrixAssociation::classAspects() const
{
    return aspects();
}

ui::Matrix *FBSwitchMatrixAssociation::matrix() const
{
    return dynamic_cast<ui::Matrix *>(_displayObject.get());
}

void FBSwitchMatrixAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (ui::Matrix *m = matrix()) {
        m->setTarget(this);
        m->setAction(core::Selector("matrixClicked:"));
    }
}

void FBSwitchMatrixAssociation::breakConnection()
{
    keepUntilEndOfEvent();
    if (ui::Matrix *m = matrix()) {
        m->setTarget(nullptr);
        // Each cell is switched off and enabled again, so nothing of the last object remains
        // visible after the connection ends.
        for (long tag = 0; tag < m->numberOfRows(); ++tag)
            if (ui::ButtonCell *cell = m->cellWithTag(tag)) {
                cell->setState(0);
                cell->setEnabled(true);
            }
    }
    FBAssociation::breakConnection();
}

void FBSwitchMatrixAssociation::subjectChanged()
{
    ui::Matrix *m = matrix();
    if (!m || !isConnected())
        return;
    const auto number = core::cast<core::Number>(valueForAspect(detail::ValueAspect));
    // The low 32 bits are kept, so a negative number shows its two's complement pattern.
    const std::uint32_t bits = number ? std::uint32_t(number->longLongValue()) : 0;
    const core::Ref<keelstone::FBDisplayGroup> group = displayGroupForAspect(detail::ValueAspect);
    const bool enabled = group && group->selectedObject();
    // The limit also keeps the shift below 32, since shifting a 32-bit value by its full width is
    // undefined in C++.
    for (long tag = 0; tag < std::min(m->numberOfRows(), MaximumRows); ++tag)
        if (ui::ButtonCell *cell = m->cellWithTag(tag)) {
            // The value 5 is binary 101: rows 0 and 2 are on, row 1 is off.
            cell->setState((bits >> tag) & 1u ? 1 : 0);
            cell->setEnabled(enabled);
        }
}

void FBSwitchMatrixAssociation::matrixClicked(const core::Id &)
{
    ui::Matrix *m = matrix();
    if (!m)
        return;
    const core::Ref<FBSwitchMatrixAssociation> keep(this);
    // The number is built anew from the cells, not changed by one bit: rows 0 and 2 on give 1 + 4
    // = 5.
    std::uint32_t bits = 0;
    // A state of zero or below counts as off.
    for (long tag = 0; tag < std::min(m->numberOfRows(), MaximumRows); ++tag)
        if (const ui::ButtonCell *cell = m->cellWithTag(tag); cell && cell->intValue() > 0)
            bits |= 1u << tag;
    // With row 31 on the signed number is negative; subjectChanged turns it back into the same 32
    // bits.
    setValueForAspect(core::Number::withInt(int(bits)), detail::ValueAspect);
}

} // namespace panelore
