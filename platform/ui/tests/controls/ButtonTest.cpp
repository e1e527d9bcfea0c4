/*
 * Checks buttons in a real panel by clicks, performClick and typed keys, with a recorder as target
 * that notes each action it receives. The size of its list is compared after each step, so an
 * action too many is caught as well as a missing one.
 */
#include "Recorder.h"

#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Input.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

// Push, switch and radio buttons: a click (or performClick) turns the state of those that
// keep one and sends the action; setState sends nothing.
TEST(Button, TypesStatesAndActions)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 300, 120), TitledWindowMask);
    auto recorder = core::make<Recorder>();
    auto push = core::make<Button>(core::Rect(10, 80, 100, 28));
    push->setTitle(QStringLiteral("Find Next"));
    auto check = core::make<Button>(core::Rect(10, 45, 150, 22));
    check->setButtonType(ButtonType::Switch);
    check->setTitle(QStringLiteral("Ignore case"));
    auto radio = core::make<Button>(core::Rect(10, 10, 150, 22));
    radio->setButtonType(ButtonType::Radio);
    radio->setTitle(QStringLiteral("Whole words"));
    for (const auto &button : {push, check, radio}) {
        button->setTarget(recorder.get());
        button->setAction(core::Selector("act:"));
        panel->contentView()->addSubview(button);
    }
    panel->makeKeyAndOrderFront(nullptr);

    // Both start on, so the clicks below show the difference: the switch goes off, while the radio
    // button stays on.
    check->setState(OnState);
    radio->setState(OnState);
    EXPECT_TRUE(recorder->heard.isEmpty());
    snapshot(panel.get(), QStringLiteral("buttons"));

    push->performClick(nullptr);
    EXPECT_EQ(recorder->heard.size(), 1);
    // A push button keeps no state and is off again after the click.
    EXPECT_EQ(push->state(), OffState);
    // The point is in the button's own coordinates: near the left end and at half its height of
    // 22.
    click(check.get(), {8, 11});
    EXPECT_EQ(check->state(), OffState);
    click(radio.get(), {8, 11});
    EXPECT_EQ(radio->state(), OnState);
    // One action each from push, check and radio, even though the radio button's state did not
    // change.
    EXPECT_EQ(recorder->heard.size(), 3);
    check->setEnabled(false);
    // A disabled button ignores performClick, so the count stays at 3.
    check->performClick(nullptr);
    EXPECT_EQ(recorder->heard.size(), 3);
    panel->close();
}

// "\r" makes the default button: Return presses it, also while a text field is edited.
TEST(Button, ReturnPressesTheDefaultButton)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 240, 90), TitledWindowMask);
    auto recorder = core::make<Recorder>();
    auto field = core::make<TextField>(core::Rect(10, 50, 200, 24));
    auto ok = core::make<Button>(core::Rect(130, 10, 90, 28));
    ok->setTitle(QStringLiteral("OK"));
    ok->setKeyEquivalent(QStringLiteral("\r"));
    ok->setTarget(recorder.get());
    ok->setAction(core::Selector("act:"));
    panel->contentView()->addSubview(field);
    panel->contentView()->addSubview(ok);
    panel->makeKeyAndOrderFront(nullptr);
    // Typed text goes to the first responder, so the field must have the focus before the keys are
    // sent.
    panel->makeFirstResponder(field.get());
    typeText(panel.get(), QStringLiteral("name"));
    // Return reaches the button through its key equivalent, and the field keeps "name" without a
    // line break.
    typeKey(panel.get(), Qt::Key_Return, 0, QStringLiteral("\r"));
    EXPECT_EQ(recorder->heard, QStringList{QStringLiteral("act")});
    EXPECT_EQ(field->stringValue(), QStringLiteral("name"));
    // An ordinary key must not press the button: the count stays at 1.
    typeKey(panel.get(), Qt::Key_A, 0, QStringLiteral("a"));
    EXPECT_EQ(recorder->heard.size(), 1);
    panel->close();
}
