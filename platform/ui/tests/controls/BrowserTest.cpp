/*
 * Exercises a column browser whose rows come from a recording delegate, once by setting paths in
 * code and once by mouse clicks on the Qt list inside it. The recorder is delegate and action
 * target at once, so its list of what it heard shows both the questions asked while loading and
 * the actions sent. Columns must be loaded from column zero before a path is set or a row clicked.
 */
#include "Recorder.h"

#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/BrowserCell.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/values/Array.h>

#include <QListWidget>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// Shows a browser in a key panel for the length of one test; the destructor closes the panel, also
// when an assertion returns early.
struct HostBrowser
{
    core::Ref<Panel> panel = core::make<Panel>(core::Rect(100, 100, 320, 160), TitledWindowMask);
    core::Ref<Browser> browser = core::make<Browser>(core::Rect(10, 10, 300, 140));
    core::Ref<Recorder> recorder = core::make<Recorder>();

    HostBrowser()
    {
        recorder->names = {QStringLiteral("hosta"), QStringLiteral("hostb")};
        browser->setDelegate(recorder.get());
        browser->setTarget(recorder.get());
        browser->setAction(core::Selector("act:"));
        browser->setDoubleAction(core::Selector("doubleAct:"));
        browser->setMaxVisibleColumns(2);
        panel->contentView()->addSubview(browser);
        panel->makeKeyAndOrderFront(nullptr);
    }
    ~HostBrowser() { panel->close(); }
};

} // namespace

// After loadColumnZero the path "/hosta/Beta" is restored: each name selected in its
// column, the branch's children in the next. Nothing is sent for it.
TEST(Browser, RestoresThePath)
{
    HostBrowser b;
    b.browser->loadColumnZero();
    EXPECT_EQ(b.browser->lastColumn(), 0);
    EXPECT_EQ(b.browser->numberOfRowsInColumn(0), 2);
    EXPECT_EQ(b.browser->path(), QStringLiteral("/"));
    EXPECT_TRUE(b.browser->setPath(QStringLiteral("/hosta/Beta")));
    EXPECT_EQ(b.browser->path(), QStringLiteral("/hosta/Beta"));
    // Columns count from 0: "hosta" is row 0 of column 0, and "Beta" is selected in column 1.
    EXPECT_EQ(b.browser->selectedColumn(), 1);
    EXPECT_EQ(b.browser->selectedRowInColumn(0), 0);
    EXPECT_EQ(b.browser->selectedCell()->stringValue(), QStringLiteral("Beta"));
    EXPECT_TRUE(b.browser->selectedCell()->isLeaf());
    EXPECT_TRUE(core::isEqual(b.browser->selectedCell()->font(), Font::systemFontOfSize(12)));
    EXPECT_FALSE(b.recorder->heard.contains(QStringLiteral("act")));
    snapshot(b.panel.get(), QStringLiteral("browser-hosta-beta"));

    // A path that fails part of the way returns false but keeps what matched: "hostb" is found and
    // stays selected, "Beta" below it is not.
    EXPECT_FALSE(b.browser->setPath(QStringLiteral("/hostb/Beta")));
    EXPECT_EQ(b.browser->path(), QStringLiteral("/hostb"));
    EXPECT_FALSE(b.browser->setPath(QStringLiteral("/nohost")));
}

// A click sends the action, a double click the double action; a branch clicked shows its
// children. validateVisibleColumns reloads the columns the delegate calls invalid.
TEST(Browser, UserChoiceAndValidation)
{
    HostBrowser b;
    b.browser->loadColumnZero();
    auto *column0 =
        qobject_cast<QListWidget *>(b.browser->widget()->findChildren<QListWidget *>().value(0));
    ASSERT_TRUE(column0);
    const QRect row = column0->visualItemRect(column0->item(0));
    // The item's rectangle is in viewport coordinates, so it is mapped to the browser first. Qt's
    // y then counts from the top while click counts from the bottom: in a browser 140 high, y 20
    // becomes 120.
    const QPoint at = column0->viewport()->mapTo(b.browser->widget(), row.center());
    click(b.browser.get(), {double(at.x()), b.browser->frame().height() - at.y()});
    EXPECT_EQ(b.recorder->heard.filter(QStringLiteral("act")), QStringList{QStringLiteral("act")});
    EXPECT_EQ(b.browser->path(), QStringLiteral("/hosta"));
    EXPECT_EQ(b.browser->lastColumn(), 1);
    // The last argument is the click count.
    click(b.browser.get(), {double(at.x()), b.browser->frame().height() - at.y()}, 0, 2);
    EXPECT_TRUE(b.recorder->heard.contains(QStringLiteral("double")));

    // Emptied so that the entries below can only come from the validation; the selected row must
    // survive the reload.
    b.recorder->heard.clear();
    b.browser->validateVisibleColumns();
    EXPECT_TRUE(b.recorder->heard.contains(QStringLiteral("valid? 0")));
    EXPECT_TRUE(b.recorder->heard.contains(QStringLiteral("rows 0")));
    EXPECT_EQ(b.browser->selectedRowInColumn(0), 0);
}
