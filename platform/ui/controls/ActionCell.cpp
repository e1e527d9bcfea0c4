/*
 * Makes an action cell reachable by selector under two class names and copies it whole, so a copy
 * points at the same target, still unretained, with the same action.
 */
#include "ActionCell.h"

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(ActionCell, Cell, "ActionCell")
{
    c.alias(QStringLiteral("NSActionCell"));
    c.method("action", &ActionCell::action);
    c.method("setAction:", &ActionCell::setAction);
    c.method("target", [](ActionCell &cell) { return core::Id(cell.target()); });
    c.method("setTarget:", [](ActionCell &cell, const core::Id &t) { cell.setTarget(t.get()); });
}

ActionCell::~ActionCell() = default;

core::Id ActionCell::copy() const
{
    return core::make<ActionCell>(*this);
}

} // namespace ui
