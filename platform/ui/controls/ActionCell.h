#pragma once

#include "Cell.h"

#include <platform/core/runtime/Selector.h>

namespace ui {

// A cell that sends an action to a target when the user acts on it (a row of a matrix, a
// button of a table column). The target is not retained; nil sends the action along the
// responder chain.
class UI_EXPORT ActionCell : public Cell
{
    CORE_OBJECT(ActionCell)
public:
    ActionCell() = default;
    ActionCell(const ActionCell &other) = default;
    ~ActionCell() override;

    [[nodiscard]] core::Object *target() const { return _target; }
    void setTarget(core::Object *target) { _target = target; }
    [[nodiscard]] core::Selector action() const { return _action; }
    void setAction(core::Selector action) { _action = action; }

    core::Id copy() const override;

private:
    core::Object *_target = nullptr; // not owned
    core::Selector _action;
};

} // namespace ui
