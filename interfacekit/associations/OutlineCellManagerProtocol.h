#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Ref.h>

#include <optional>
#include <platform/core/runtime/Object.h>

namespace core {
class Array;
class Number;
} // namespace core

namespace ui {
class Cell;
class OutlineView;
class TableColumn;
} // namespace ui

namespace panelore {

// Asked by an outline's association before each row is drawn, with the row's stored
// object. The two further questions are optional: their defaults answer as if the manager
// did not implement them, and the association then decides itself.
class PANELORE_EXPORT OutlineCellManagerProtocol
{
public:
    virtual ~OutlineCellManagerProtocol();
    virtual void outlineViewWillDisplayCellForTableColumnObject(ui::OutlineView *outlineView,
                                                                ui::Cell *cell,
                                                                ui::TableColumn *tableColumn,
                                                                const core::Id &object) = 0;
    // The child items to show of the computed ones (FBOutlineItem) of the parent's object.
    [[nodiscard]] virtual std::optional<core::Ref<core::Array>>
    displayChildrenForObject(const core::Ref<core::Array> &children, const core::Id &object);
    // A number whose integer above 0 means expandable; nil leaves it to the association.
    [[nodiscard]] virtual core::Ref<core::Number>
    outlineViewIsObjectExpandable(ui::OutlineView *outlineView, const core::Id &object);
};

} // namespace panelore
