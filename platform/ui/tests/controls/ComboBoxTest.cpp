/*
 * Two tests drive a combo box in a real panel: one whose items come from a data source, one that
 * holds its own items. In the first, a single Recorder serves as data source, delegate and target,
 * so requests, the dismissal and the action all land in one ordered list, heard. That list is
 * cleared before a step whose messages matter, so a line found later belongs to that step. The
 * second test uses a subclass that notes the modifier flags before the base class handles the
 * mouse-down.
 */
#include "Recorder.h"

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QAbstractItemView>
#include <QComboBox>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// Records the modifier flags of the mouse-downs it gets, then lets the list open.
class FlagsComboBox : public ComboBox
{
    CORE_OBJECT(FlagsComboBox)
public:
    using ComboBox::ComboBox;
    // One entry per mouse-down, in order of arrival, so the size also tells how often the override
    // ran.
    std::vector<unsigned> flags;
    void mouseDown(const core::Ref<Event> &event) override
    {
        // The mask drops other modifier bits, which lets the test compare the entry for equality
        // with the two flags it sent.
        flags.push_back(event->modifierFlags() & (CommandKeyMask | ControlKeyMask));
        ComboBox::mouseDown(event);
    }
};

} // namespace

CORE_DEFINE_CLASS(FlagsComboBox, ComboBox, "ComboBoxTestFlagsComboBox") {}

// A combo box with a data source asks it for the count and the items, and again after
// reloadData; a choice closes the list (comboBoxWillDismiss:) and then sends the action.
TEST(ComboBox, DataSourceAndChoice)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 220, 200), TitledWindowMask);
    auto combo = core::make<ComboBox>(core::Rect(10, 160, 180, 26));
    auto recorder = core::make<Recorder>();
    recorder->names = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
    combo->setUsesDataSource(true);
    // The recorder is handed over as a bare pointer here and below; the local reference holds it
    // until the test ends.
    combo->setDataSource(recorder.get());
    combo->setDelegate(recorder.get());
    combo->setTarget(recorder.get());
    combo->setAction(core::Selector("act:"));
    panel->contentView()->addSubview(combo);
    panel->makeKeyAndOrderFront(nullptr);

    EXPECT_EQ(combo->numberOfItems(), 3);
    // Compared by value, because the recorder makes its string anew for a request.
    EXPECT_TRUE(
        core::isEqual(combo->itemObjectValueAtIndex(2), core::str(QStringLiteral("gamma"))));
    EXPECT_TRUE(recorder->heard.contains(QStringLiteral("item 2")));
    auto *box = qobject_cast<QComboBox *>(combo->widget());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count(), 3);

    // The fourth name has index 3, so the line "item 3" can only come from a request made after
    // this change.
    recorder->names << QStringLiteral("delta");
    recorder->heard.clear();
    combo->reloadData();
    EXPECT_TRUE(recorder->heard.contains(QStringLiteral("count")));
    EXPECT_TRUE(recorder->heard.contains(QStringLiteral("item 3")));
    EXPECT_EQ(box->count(), 4);

    // Selecting by code sends nothing.
    recorder->heard.clear();
    combo->selectItemAtIndex(1);
    EXPECT_EQ(combo->stringValue(), QStringLiteral("beta"));
    EXPECT_FALSE(recorder->heard.contains(QStringLiteral("act")));

    // The user opens the list and picks an item.
    box->showPopup();
    recorder->heard.clear();
    QAbstractItemView *list = box->view();
    ASSERT_TRUE(list->isVisible());
    const QRect third = list->visualRect(list->model()->index(2, 0));
    ASSERT_TRUE(third.isValid());
    // Making a row current in the view only highlights it; the Return key that follows is what
    // chooses it and closes the list.
    list->setCurrentIndex(list->model()->index(2, 0));
    typeKey(panel.get(), Qt::Key_Return, 0, QStringLiteral("\r"));
    drainRunLoop();
    // Requests to the data source may be mixed in, so only the two lines of interest are kept.
    // Comparing the whole list checks their order and also that neither came twice.
    QStringList told;
    for (const QString &line : recorder->heard)
        if (line == QStringLiteral("dismiss") || line == QStringLiteral("act"))
            told << line;
    EXPECT_EQ(told, (QStringList{QStringLiteral("dismiss"), QStringLiteral("act")}));
    EXPECT_EQ(combo->indexOfSelectedItem(), 2);
    EXPECT_EQ(combo->stringValue(), QStringLiteral("gamma"));
    panel->close();
}

// The item list of its own; a mouse-down reaches mouseDown with its modifier flags.
TEST(ComboBox, OwnItemsAndMouseDown)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 220, 80), TitledWindowMask);
    auto combo = core::make<FlagsComboBox>(core::Rect(10, 30, 180, 26));
    combo->addItemsWithObjectValues(
        core::Array::with({core::str(QStringLiteral("10")), core::str(QStringLiteral("12")),
                           core::str(QStringLiteral("14"))}));
    panel->contentView()->addSubview(combo);
    panel->makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(combo->indexOfItemWithObjectValue(core::str(QStringLiteral("12"))), 1);
    combo->selectItemWithObjectValue(core::str(QStringLiteral("14")));
    EXPECT_EQ(combo->indexOfSelectedItem(), 2);
    EXPECT_TRUE(core::isEqual(combo->objectValueOfSelectedItem(), core::str(QStringLiteral("14"))));
    // Typed text that matches none of 10, 12 and 14 leaves no item selected, although "14" was
    // selected just before.
    combo->setStringValue(QStringLiteral("13"));
    EXPECT_EQ(combo->indexOfSelectedItem(), -1);

    click(combo.get(), {20, 13}, CommandKeyMask | ControlKeyMask);
    // Stops the test before flags[0] is read if no mouse-down arrived, and fails if one click was
    // delivered twice.
    ASSERT_EQ(combo->flags.size(), 1u);
    EXPECT_EQ(combo->flags[0], CommandKeyMask | ControlKeyMask);
    snapshot(panel.get(), QStringLiteral("combobox"));
    panel->close();
}
