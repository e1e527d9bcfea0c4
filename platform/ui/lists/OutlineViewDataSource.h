#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Ref.h>

namespace core {
class Array;
class Object;
} // namespace core

namespace ui {

class DraggingInfo;
class OutlineView;
class Pasteboard;
class TableColumn;

// What an outline view asks for its items, lazily; nil stands for the root. Each
// operation's default answers as if the data source did not implement it. A data source
// that goes away is forgotten by every outline that used it.
class UI_EXPORT OutlineViewDataSource
{
public:
    OutlineViewDataSource() = default;
    OutlineViewDataSource(const OutlineViewDataSource &) = default;
    OutlineViewDataSource &operator=(const OutlineViewDataSource &) = default;
    virtual ~OutlineViewDataSource();

    [[nodiscard]] virtual long outlineViewNumberOfChildrenOfItem(OutlineView *outlineView,
                                                                 const core::Id &item);
    [[nodiscard]] virtual bool outlineViewIsItemExpandable(OutlineView *outlineView,
                                                           const core::Id &item);
    [[nodiscard]] virtual core::Id outlineViewChildOfItem(OutlineView *outlineView, long index,
                                                          const core::Id &item);
    [[nodiscard]] virtual core::Id
    outlineViewObjectValueForTableColumnByItem(OutlineView *outlineView, TableColumn *column,
                                               const core::Id &item);
    virtual void outlineViewSetObjectValueForTableColumnByItem(OutlineView *outlineView,
                                                               const core::Id &object,
                                                               TableColumn *column,
                                                               const core::Id &item);

    // Drags: the items the user drags (YES when they were written to the pasteboard), the
    // operation a drop at the proposed place would take (the data source may retarget it
    // with setDropItemDropChildIndex), and the drop itself at the retargeted place. A
    // child index of -1 means onto the item.
    virtual bool outlineViewWriteItemsToPasteboard(OutlineView *outlineView,
                                                   const core::Ref<core::Array> &items,
                                                   Pasteboard *pasteboard);
    [[nodiscard]] virtual unsigned outlineViewValidateDropProposedItemProposedChildIndex(
        OutlineView *outlineView, DraggingInfo *info, const core::Id &item, long index);
    virtual bool outlineViewAcceptDropItemChildIndex(OutlineView *outlineView, DraggingInfo *info,
                                                     const core::Id &item, long index);
};

} // namespace ui
