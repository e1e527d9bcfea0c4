#include "Recorder.h"

#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/testing/Input.h>

#include <QComboBox>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

// An item of a title the pop-up already holds leaves one item of that title, at the end;
// the selection stays with its item.
TEST(PopUpButton, TitlesStayUnique)
{
    auto popUp = core::make<PopUpButton>(core::Rect(0, 0, 120, 24));
    popUp->addItemsWithTitles(
        {QStringLiteral("Figure"), QStringLiteral("Formula"), QStringLiteral("Table")});
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
    popUp->selectItemWithTitle(QStringLiteral("Table"));
    popUp->addItemWithTitle(QStringLiteral("Figure"));
    EXPECT_EQ(popUp->itemTitles(), (QStringList{QStringLiteral("Formula"), QStringLiteral("Table"),
                                                QStringLiteral("Figure")}));
    EXPECT_EQ(popUp->lastItem()->title(), QStringLiteral("Figure"));
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("Table"));
    EXPECT_EQ(popUp->indexOfSelectedItem(), 1);

    popUp->itemAtIndex(0)->setTag(7);
    EXPECT_TRUE(popUp->selectItemWithTag(7));
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("Formula"));
    EXPECT_FALSE(popUp->selectItemWithTag(99));
    EXPECT_EQ(popUp->selectedItem(), nullptr);
    popUp->removeItemAtIndex(0);
    EXPECT_EQ(popUp->numberOfItems(), 2);
    EXPECT_EQ(popUp->itemWithTitle(QStringLiteral("Formula")), nullptr);
    popUp->removeAllItems();
    EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
    EXPECT_EQ(popUp->titleOfSelectedItem(), QString());
}

// selectItemAtIndex -1 shows no item; selecting by code sends nothing, a choice of the user
// sends the action once, also for the item already shown.
TEST(PopUpButton, ActionOnlyForTheUser)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 200, 60), TitledWindowMask);
    auto popUp = core::make<PopUpButton>(core::Rect(10, 20, 150, 24));
    auto recorder = core::make<Recorder>();
    popUp->setTarget(recorder.get());
    popUp->setAction(core::Selector("act:"));
    popUp->addItemsWithTitles({QStringLiteral("one"), QStringLiteral("two")});
    panel->contentView()->addSubview(popUp);
    panel->makeKeyAndOrderFront(nullptr);

    auto *box = qobject_cast<QComboBox *>(popUp->widget());
    ASSERT_TRUE(box);
    popUp->selectItemAtIndex(-1);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->currentText(), QString());
    popUp->selectItemAtIndex(1);
    popUp->selectItemWithTitle(QStringLiteral("one"));
    EXPECT_TRUE(recorder->heard.isEmpty());

    // The user's choice: the list opens on a click and a key chooses.
    panel->makeFirstResponder(popUp.get());
    typeKey(panel.get(), Qt::Key_Down);
    EXPECT_EQ(recorder->heard, QStringList{QStringLiteral("act two")});
    EXPECT_EQ(popUp->indexOfSelectedItem(), 1);
    emit box->activated(1);
    EXPECT_EQ(recorder->heard.size(), 2);
    snapshot(panel.get(), QStringLiteral("popup-button"));
    panel->close();
}
