/*
 * Drives a view with two tabs inside a shown panel and follows the selection in three ways: the
 * lines a recording delegate collects, the indexes and labels the view answers, and the visibility
 * of a text field on the second page. The steps build on each other: adding selects the first tab,
 * an index selects the second, a click returns to the first, which is then removed. The recorder
 * is emptied before the selection by index and before the click, so each comparison sees one
 * switch.
 */
#include "Recorder.h"

#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TabView.h>
#include <platform/ui/controls/TabViewItem.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/values/String.h>

#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// The identifier is the label in lower case, so the item labelled "Hosts" is found below under
// "hosts".
core::Ref<TabViewItem> itemLabelled(const QString &label)
{
    auto item = TabViewItem::initWithIdentifier(core::str(label.toLower()));
    item->setLabel(label);
    return item;
}

} // namespace

// The first item added is selected, the delegate hearing of it before the switch and after;
// later items are not; selecting by code and by the user tells the delegate the same way.
TEST(TabView, SelectionTellsTheDelegate)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 300, 200), TitledWindowMask);
    auto tabs = core::make<TabView>(core::Rect(10, 10, 280, 180));
    auto recorder = core::make<Recorder>();
    // The delegate must be in place before the first item goes in, since adding that item already
    // selects it.
    tabs->setDelegate(recorder.get());
    panel->contentView()->addSubview(tabs);

    tabs->addTabViewItem(itemLabelled(QStringLiteral("General")));
    EXPECT_EQ(recorder->heard, (QStringList{QStringLiteral("will General (shown none)"),
                                            QStringLiteral("did General (shown General)")}));
    auto hosts = itemLabelled(QStringLiteral("Hosts"));
    auto field = core::make<TextField>(core::Rect(10, 10, 120, 24));
    field->setStringValue(QStringLiteral("on the second page"));
    hosts->view()->addSubview(field);
    tabs->addTabViewItem(hosts);
    EXPECT_EQ(recorder->heard.size(), 2);
    EXPECT_EQ(tabs->numberOfTabViewItems(), 2);
    EXPECT_EQ(tabs->indexOfTabViewItem(hosts.get()), 1);
    EXPECT_EQ(tabs->indexOfTabViewItemWithIdentifier(core::str(QStringLiteral("hosts"))), 1);
    EXPECT_EQ(tabs->selectedTabViewItem()->label(), QStringLiteral("General"));
    EXPECT_EQ(hosts->view()->superview(), tabs.get());
    // Qt calls a widget visible only when its ancestors are shown too, so the panel comes up
    // before the isVisible checks.
    panel->makeKeyAndOrderFront(nullptr);

    recorder->heard.clear();
    tabs->selectTabViewItemAtIndex(1);
    EXPECT_EQ(recorder->heard, (QStringList{QStringLiteral("will Hosts (shown General)"),
                                            QStringLiteral("did Hosts (shown Hosts)")}));
    EXPECT_TRUE(field->widget()->isVisible());
    snapshot(panel.get(), QStringLiteral("tabview-hosts"));

    // The user clicks the first tab.
    recorder->heard.clear();
    auto *tabWidget = qobject_cast<QTabWidget *>(tabs->widget());
    ASSERT_TRUE(tabWidget);
    const QRect first = tabWidget->tabBar()->tabRect(0);
    const QPoint at = tabWidget->tabBar()->mapTo(tabWidget, first.center());
    // Qt measures y from the top, click from the bottom, so the height of 180 turns a point 12
    // below the top into y 168.
    click(tabs.get(), {double(at.x()), tabs->frame().height() - at.y()});
    EXPECT_EQ(recorder->heard, (QStringList{QStringLiteral("will General (shown Hosts)"),
                                            QStringLiteral("did General (shown General)")}));
    EXPECT_FALSE(field->widget()->isVisible());

    // The click left General selected, so removing it has to pass the selection on to Hosts.
    tabs->removeTabViewItem(tabs->tabViewItemAtIndex(0));
    EXPECT_EQ(tabs->selectedTabViewItem(), hosts.get());
    EXPECT_EQ(tabs->numberOfTabViewItems(), 1);
    panel->close();
}
