#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Ref.h>

namespace core {
class Notification;
}

namespace ui {

class Cell;
class OutlineView;
class TableColumn;

// What an outline view tells its delegate and asks it. Each operation's default answers
// as if the delegate did not implement it. A delegate that goes away is forgotten by every
// outline that used it.
class UI_EXPORT OutlineViewDelegate
{
public:
    OutlineViewDelegate() = default;
    OutlineViewDelegate(const OutlineViewDelegate &) = default;
    OutlineViewDelegate &operator=(const OutlineViewDelegate &) = default;
    virtual ~OutlineViewDelegate();

    virtual void outlineViewWillDisplayCellForTableColumnItem(OutlineView *outlineView, Cell *cell,
                                                              TableColumn *column,
                                                              const core::Id &item);
    // Asked before a click or a key selects the item's row; YES by default.
    [[nodiscard]] virtual bool outlineViewShouldSelectItem(OutlineView *outlineView,
                                                           const core::Id &item);
    // YES by default: the column's editable flag decides.
    [[nodiscard]] virtual bool outlineViewShouldEditTableColumnItem(OutlineView *outlineView,
                                                                    TableColumn *column,
                                                                    const core::Id &item);
    // Asked before every expansion, automatic ones during a drag included; NO keeps the
    // item closed.
    [[nodiscard]] virtual bool outlineViewShouldExpandItem(OutlineView *outlineView,
                                                           const core::Id &item);
    // After every change of the selection; the notification is
    // NSOutlineViewSelectionDidChangeNotification, also posted to the default center.
    virtual void outlineViewSelectionDidChange(core::Notification *notification);
    virtual void outlineViewMouseDownInHeaderOfTableColumn(OutlineView *outlineView,
                                                           TableColumn *column);
};

} // namespace ui
