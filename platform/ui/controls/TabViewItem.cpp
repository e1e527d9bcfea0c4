/*
 * Holds what one page consists of and forwards changes to the tab view that contains it. A setter
 * stores the new value first and then notifies, because the tab view reads the value back from the
 * item. An item in no tab view just stores it, and the values are picked up on insertion.
 */
#include "TabViewItem.h"

#include "TabView.h"

#include <platform/ui/app/View.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace ui {

CORE_DEFINE_CLASS(TabViewItem, core::Object, "TabViewItem")
{
    c.alias(QStringLiteral("NSTabViewItem"));
    c.method("identifier", &TabViewItem::identifier);
    c.method("label", [](TabViewItem &i) { return core::Id(core::str(i.label())); });
    c.method("view", [](TabViewItem &i) { return core::Id(i.view()); });
}

TabViewItem::TabViewItem() : _view(core::make<View>()) {}

TabViewItem::TabViewItem(const core::Id &identifier)
    : _identifier(identifier), _view(core::make<View>())
{
}

TabViewItem::~TabViewItem() = default;

core::Ref<TabViewItem> TabViewItem::initWithIdentifier(const core::Id &identifier)
{
    return core::make<TabViewItem>(identifier);
}

void TabViewItem::setLabel(const QString &label)
{
    _label = label;
    if (_tabView)
        _tabView->labelChanged(this);
}

View *TabViewItem::view() const
{
    return _view.get();
}

void TabViewItem::setView(const core::Ref<View> &view)
{
    // The old view is kept alive and passed along, since the tab view still has to take it out of
    // its subviews after _view is replaced.
    core::Ref<View> old = _view;
    _view = view ? view : core::make<View>();
    if (_tabView)
        _tabView->viewChanged(this, old);
}

QString TabViewItem::description() const
{
    return QStringLiteral("<TabViewItem: %1>").arg(_label);
}

} // namespace ui
