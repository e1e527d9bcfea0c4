#pragma once

#include <platform/ui/app/View.h>

#include <memory>
#include <vector>

namespace core {
class Array;
}

namespace ui {

class TabViewItem;

// Pages under a row of tabs, over a tab widget. The items are owned; the delegate is not
// retained and is told tabView:willSelectTabViewItem: before a page is shown and
// tabView:didSelectTabViewItem: after, for a choice of the user and a selection by code
// alike. The first item added to an empty tab view is selected that way.
class UI_EXPORT TabView : public View
{
    CORE_OBJECT(TabView)
public:
    TabView();
    explicit TabView(const core::Rect &frame);
    ~TabView() override;

    [[nodiscard]] core::Object *delegate() const { return _delegate; }
    void setDelegate(core::Object *delegate) { _delegate = delegate; }

    void addTabViewItem(const core::Ref<TabViewItem> &item);
    void insertTabViewItemAtIndex(const core::Ref<TabViewItem> &item, long index);
    void removeTabViewItem(TabViewItem *item);
    [[nodiscard]] long numberOfTabViewItems() const { return long(_items.size()); }
    [[nodiscard]] core::Ref<core::Array> tabViewItems() const;
    // nullptr outside the list.
    [[nodiscard]] TabViewItem *tabViewItemAtIndex(long index) const;
    // -1 when not found.
    [[nodiscard]] long indexOfTabViewItem(const TabViewItem *item) const;
    [[nodiscard]] long indexOfTabViewItemWithIdentifier(const core::Id &identifier) const;

    void selectTabViewItemAtIndex(long index);
    void selectTabViewItem(TabViewItem *item);
    void selectTabViewItemWithIdentifier(const core::Id &identifier);
    // nullptr when none.
    [[nodiscard]] TabViewItem *selectedTabViewItem() const;

    struct Widgets;

private:
    friend class TabViewItem;
    void select(long index);
    void userSelected(int index);
    void tell(const char *selector, TabViewItem *item);
    void labelChanged(TabViewItem *item);
    void viewChanged(TabViewItem *item, const core::Ref<View> &old);

    std::vector<core::Ref<TabViewItem>> _items;
    long _selected = -1;
    core::Object *_delegate = nullptr; // not owned
    std::unique_ptr<Widgets> _widgets;
};

} // namespace ui
