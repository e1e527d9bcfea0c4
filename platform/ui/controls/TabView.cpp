/*
 * Keeps a list of items and a selected index in step with a QTabWidget that shows the pages. The
 * list and the index lead and the widget follows: code changes them first and then sets the
 * widget's current tab, with a flag raised so that the widget's own signal is ignored meanwhile. A
 * click takes the opposite path, from the signal to userSelected, which puts the old page back and
 * goes through the same select as code does. Items report a new label or view back through their
 * tab view pointer.
 */
#include "TabView.h"

#include "TabViewItem.h"

#include <platform/ui/app/Guard_p.h>
#include <platform/ui/app/View_p.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>

#include <QPointer>
#include <QTabWidget>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(TabView, View, "TabView")
{
    c.alias(QStringLiteral("NSTabView"));
    c.method("selectedTabViewItem", [](TabView &t) { return core::Id(t.selectedTabViewItem()); });
    c.method("selectTabViewItemAtIndex:",
             [](TabView &t, long long i) { t.selectTabViewItemAtIndex(long(i)); });
    c.method("setDelegate:", [](TabView &t, const core::Id &d) { t.setDelegate(d.get()); });
}

struct TabView::Widgets
{
    QPointer<QTabWidget> tabs;
    // While set, userSelected returns at once. Code that inserts, removes or switches tabs raises
    // it first, since QTabWidget emits currentChanged for those changes too.
    bool showing = false; // the tab widget is being changed by code
};

TabView::TabView() : TabView(core::Rect(0, 0, 200, 150)) {}

TabView::TabView(const core::Rect &frame) : View(new QTabWidget())
{
    _widgets = std::make_unique<Widgets>();
    _widgets->tabs = static_cast<QTabWidget *>(widget());
    // The lambda captures a bare this, so the destructor has to cut the connection before the
    // object is gone.
    QObject::connect(_widgets->tabs.data(), &QTabWidget::currentChanged, [this](int index) {
        detail::guarded([this, index] { userSelected(index); });
    });
    setFrame(frame);
}

TabView::~TabView()
{
    // Qt takes the pages out while it deletes the tab widget; nothing of that reaches here.
    if (_widgets->tabs)
        QObject::disconnect(_widgets->tabs.data(), nullptr, nullptr, nullptr);
    // Items may outlive the tab view through references held elsewhere; clearing the pointer keeps
    // their setters from calling into a deleted object.
    for (const auto &item : _items)
        item->_tabView = nullptr;
}

void TabView::addTabViewItem(const core::Ref<TabViewItem> &item)
{
    insertTabViewItemAtIndex(item, long(_items.size()));
}

void TabView::insertTabViewItemAtIndex(const core::Ref<TabViewItem> &item, long index)
{
    // An item belongs to one tab view at a time; remove it from its old one before adding it here.
    CORE_ASSERT(item && !item->_tabView);
    index = std::clamp(index, 0L, long(_items.size()));
    if (!item->_view)
        item->_view = core::make<View>();
    item->_tabView = this;
    _items.insert(_items.begin() + index, item);
    // Keeps the index on the same item. With item 1 selected, an insertion at 0 moves the
    // selection to 2. With nothing selected, -1 is below any clamped index and stays.
    if (_selected >= index)
        ++_selected;
    // The view is a subview of the tab view; its widget then moves into the tab widget's
    // stack, which places it and shows only the current page. The page's view is never
    // hidden itself (a page taken from another tab widget was).
    item->_view->impl().hidden = false;
    addSubview(item->_view);
    _widgets->showing = true;
    _widgets->tabs->insertTab(int(index), item->_view->widget(), item->_label);
    _widgets->tabs->setCurrentIndex(int(_selected));
    _widgets->showing = false;
    // The list was empty before, so _selected is -1 and select goes ahead, telling the delegate.
    if (_items.size() == 1)
        select(0);
}

void TabView::removeTabViewItem(TabViewItem *item)
{
    const long index = indexOfTabViewItem(item);
    if (index < 0)
        return;
    // Erasing the list's reference could free the item, which is still used below.
    core::Ref<TabViewItem> keep(item);
    const bool wasSelected = index == _selected;
    _items.erase(_items.begin() + index);
    item->_tabView = nullptr;
    _widgets->showing = true;
    _widgets->tabs->removeTab(int(index));
    if (item->_view)
        item->_view->removeFromSuperview();
    // An earlier item left, so the selected one moves down a place: selected 2 with item 0 removed
    // becomes 1. If the selected item itself left, -1 makes the select below run even when it
    // picks the same index.
    if (_selected > index)
        --_selected;
    else if (wasSelected)
        _selected = -1;
    _widgets->tabs->setCurrentIndex(int(_selected));
    _widgets->showing = false;
    // The item that moved into the gap is chosen, or the new last one. Removing item 2 of three
    // gives min(2, 1) = 1.
    if (wasSelected && !_items.empty())
        select(std::min(index, long(_items.size()) - 1));
}

core::Ref<core::Array> TabView::tabViewItems() const
{
    return core::Array::withRefs(_items);
}

TabViewItem *TabView::tabViewItemAtIndex(long index) const
{
    return index >= 0 && index < long(_items.size()) ? _items[size_t(index)].get() : nullptr;
}

long TabView::indexOfTabViewItem(const TabViewItem *item) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].get() == item)
            return long(i);
    return -1;
}

long TabView::indexOfTabViewItemWithIdentifier(const core::Id &identifier) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (core::isEqual(_items[i]->_identifier, identifier))
            return long(i);
    return -1;
}

void TabView::selectTabViewItemAtIndex(long index)
{
    // The lookups that return -1 for an unknown item or identifier end here as well, so selecting
    // something not in the list raises.
    if (index < 0 || index >= long(_items.size()))
        core::Exception::raise(core::RangeException,
                               QStringLiteral("tab view item index %1 out of range").arg(index));
    select(index);
}

void TabView::selectTabViewItem(TabViewItem *item)
{
    selectTabViewItemAtIndex(indexOfTabViewItem(item));
}

void TabView::selectTabViewItemWithIdentifier(const core::Id &identifier)
{
    selectTabViewItemAtIndex(indexOfTabViewItemWithIdentifier(identifier));
}

TabViewItem *TabView::selectedTabViewItem() const
{
    return tabViewItemAtIndex(_selected);
}

void TabView::select(long index)
{
    if (index == _selected)
        return;
    // The delegate runs arbitrary code and may drop the last outside reference to the tab view or
    // the item; both are held until the second message is sent.
    core::Ref<TabView> keep(this);
    core::Ref<TabViewItem> item = _items[size_t(index)];
    tell("tabView:willSelectTabViewItem:", item.get());
    // The index is looked up again because the delegate may have inserted or removed items during
    // the first message.
    _selected = indexOfTabViewItem(item.get());
    if (_selected < 0)
        return; // the delegate removed it
    _widgets->showing = true;
    _widgets->tabs->setCurrentIndex(int(_selected));
    _widgets->showing = false;
    tell("tabView:didSelectTabViewItem:", item.get());
}

void TabView::userSelected(int index)
{
    if (_widgets->showing)
        return;
    // The tab widget has switched already; the delegate hears of it before the switch, so
    // the old page comes back for that moment.
    _widgets->showing = true;
    // Restoring the old page leaves the widget agreeing with _selected, which select needs in
    // order to make the switch itself between the two messages.
    _widgets->tabs->setCurrentIndex(int(_selected));
    _widgets->showing = false;
    if (index >= 0 && index < long(_items.size()))
        select(index);
}

void TabView::tell(const char *selector, TabViewItem *item)
{
    const core::Selector sel(selector);
    // Delegate methods are optional; one that does not respond is skipped.
    if (!_delegate || !_delegate->respondsToSelector(sel))
        return;
    const core::Argument arguments[] = {core::Id(this), core::Id(item)};
    _delegate->perform(sel, arguments);
}

void TabView::labelChanged(TabViewItem *item)
{
    const long index = indexOfTabViewItem(item);
    if (index >= 0)
        _widgets->tabs->setTabText(int(index), item->_label);
}

void TabView::viewChanged(TabViewItem *item, const core::Ref<View> &old)
{
    // The item already holds its new view at this point, so the old page is taken out by index,
    // and the new one goes in at the same index to keep the tab order.
    const long index = indexOfTabViewItem(item);
    if (index < 0)
        return;
    if (!item->_view)
        item->_view = core::make<View>();
    _widgets->showing = true;
    _widgets->tabs->removeTab(int(index));
    if (old)
        old->removeFromSuperview();
    item->_view->impl().hidden = false;
    addSubview(item->_view);
    _widgets->tabs->insertTab(int(index), item->_view->widget(), item->_label);
    // Taking a page out can make the tab widget move to a neighbour; this brings it back to the
    // selected one.
    _widgets->tabs->setCurrentIndex(int(_selected));
    _widgets->showing = false;
}

} // namespace ui
