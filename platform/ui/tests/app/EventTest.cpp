/*
 * Sends synthetic keys and mouse input to a window and checks the events that its view receives.
 * The fixture makes the window key and a recording view its first responder, so keys typed at the
 * window arrive at that view. Key events are kept whole, while mouse events become short texts in
 * the view's own coordinates. A press puts the run loop in its tracking mode until the release, so
 * each mouseDown sent by a test needs its mouseUp.
 */
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// Takes the keys and the mouse; records what it gets in its own coordinates.
class RecordingView : public View
{
    CORE_OBJECT(RecordingView)
public:
    using View::View;
    bool flipped = false;
    // Hands keys to the base class instead of recording them, so that they go unhandled.
    bool passKeysOn = false;
    std::vector<core::Ref<Event>> keys;
    QStringList mouse;
    // Called after the press has been noted. The tests' lambdas capture locals by reference, so
    // they must not be called once the test body has ended.
    std::function<void(const core::Ref<Event> &)> onMouseDown;

    bool isFlipped() const override { return flipped; }
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const core::Ref<Event> &event) override
    {
        if (passKeysOn)
            View::keyDown(event);
        else
            keys.push_back(event);
    }
    void mouseDown(const core::Ref<Event> &event) override
    {
        note(QStringLiteral("down"), event);
        if (onMouseDown)
            onMouseDown(event);
    }
    void mouseDragged(const core::Ref<Event> &event) override
    {
        note(QStringLiteral("dragged"), event);
    }
    void mouseUp(const core::Ref<Event> &event) override { note(QStringLiteral("up"), event); }

    // Converts from window to view coordinates. With the fixture's view at (20, 30), 60 high and
    // flipped, the window point (30, 75) is noted as 10,15: 30 - 20 across and 30 + 60 - 75 down.
    // Whole numbers print without a decimal point, which the expected texts rely on.
    void note(const QString &what, const core::Ref<Event> &event)
    {
        const core::Point p = convertPointFromView(event->locationInWindow(), nullptr);
        mouse
            << QStringLiteral("%1 %2,%3 x%4").arg(what).arg(p.x).arg(p.y).arg(event->clickCount());
    }
};

struct Keyed
{
    QString characters;
    QString ignoring;
    unsigned flags;
};

// Writes each UTF-16 unit in hex, so that control and function-key characters can be read in a
// failure message: the Up key gives "f700", an empty text an empty string.
QString codes(const QString &text)
{
    QStringList list;
    for (QChar c : text)
        list << QString::number(c.unicode(), 16);
    return list.join(QLatin1Char(' '));
}

} // namespace

CORE_DEFINE_CLASS(RecordingView, View, "EventTestRecordingView") {}

class Events : public ::testing::Test
{
protected:
    // The view joins the window before it becomes first responder. Since press() names only the
    // window, it depends on this responder to get its keys.
    void SetUp() override
    {
        view = core::make<RecordingView>(core::Rect(20, 30, 100, 60));
        window->contentView()->addSubview(view);
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(view.get());
    }
    void TearDown() override { window->orderOut(nullptr); }

    // Types one key and returns what the view recorded. Any count but one comes back as a text
    // such as "(0 keys)", which fails the comparison instead of reading an empty vector. That also
    // tells a key that never arrived from a dead key, which arrives with empty characters.
    Keyed press(int key, unsigned flags = 0, const QString &text = {})
    {
        view->keys.clear();
        typeKey(window.get(), key, flags, text);
        if (view->keys.size() != 1)
            return {QStringLiteral("(%1 keys)").arg(view->keys.size()), {}, 0};
        const auto &e = view->keys.front();
        // Drops the device-dependent bits, so the result can be compared with a single modifier
        // mask.
        return {e->characters(), e->charactersIgnoringModifiers(),
                e->modifierFlags() & DeviceIndependentModifierFlagsMask};
    }

    core::Ref<Window> window = core::make<Window>(core::Rect(50, 50, 200, 150), StandardWindowMask);
    core::Ref<RecordingView> view;
};

// Characters come from Qt's key and modifiers, never from the text alone.
TEST_F(Events, KeysCarryThePlatformsCharacters)
{
    struct Case
    {
        int key;
        unsigned flags;
        QString text;
        QString characters;
        QString ignoring;
    };
    auto c = [](char16_t u) { return QString(QChar(u)); };
    // The text Qt delivers does not decide the result: Backspace comes with 8 but must give 0x7F,
    // and Enter comes with 13 but must give 3, unlike Return. Command or Control turns a letter
    // into its place in the alphabet, A to 1 and B to 2, while the string ignoring modifiers keeps
    // the letter. Shift is not ignored there: Shift-A stays "A" in both.
    const Case cases[] = {
        {Qt::Key_Up, 0, {}, c(0xF700), c(0xF700)},
        {Qt::Key_Down, 0, {}, c(0xF701), c(0xF701)},
        {Qt::Key_Left, 0, {}, c(0xF702), c(0xF702)},
        {Qt::Key_Right, 0, {}, c(0xF703), c(0xF703)},
        {Qt::Key_Backspace, 0, c(8), c(0x7F), c(0x7F)},
        {Qt::Key_Delete, 0, {}, c(0xF728), c(0xF728)},
        {Qt::Key_Home, 0, {}, c(0xF729), c(0xF729)},
        {Qt::Key_End, 0, {}, c(0xF72B), c(0xF72B)},
        {Qt::Key_PageUp, 0, {}, c(0xF72C), c(0xF72C)},
        {Qt::Key_PageDown, 0, {}, c(0xF72D), c(0xF72D)},
        {Qt::Key_F1, 0, {}, c(0xF704), c(0xF704)},
        {Qt::Key_F12, 0, {}, c(0xF70F), c(0xF70F)},
        {Qt::Key_Return, 0, c(13), c(13), c(13)},
        {Qt::Key_Enter, 0, c(13), c(3), c(3)},
        {Qt::Key_Escape, 0, c(27), c(27), c(27)},
        {Qt::Key_Tab, 0, c(9), c(9), c(9)},
        {Qt::Key_Backtab, ShiftKeyMask, {}, c(0x19), c(0x19)},
        {Qt::Key_A, CommandKeyMask, {}, c(1), QStringLiteral("a")},
        {Qt::Key_B, ControlKeyMask, {}, c(2), QStringLiteral("b")},
        {Qt::Key_A, ShiftKeyMask, QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A")},
        {Qt::Key_X, 0, QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x")},
        {Qt::Key_Dead_Acute, 0, {}, {}, {}},
    };
    for (const Case &k : cases) {
        const Keyed got = press(k.key, k.flags, k.text);
        EXPECT_EQ(codes(got.characters), codes(k.characters)) << std::hex << k.key;
        EXPECT_EQ(codes(got.ignoring), codes(k.ignoring)) << std::hex << k.key;
    }
    // Ctrl is Command, Meta is Control, Alt is Option.
    EXPECT_EQ(press(Qt::Key_S, CommandKeyMask).flags, CommandKeyMask);
    EXPECT_EQ(press(Qt::Key_S, ControlKeyMask).flags, ControlKeyMask);
    EXPECT_EQ(press(Qt::Key_S, AlternateKeyMask, QStringLiteral("s")).flags, AlternateKeyMask);
    // No modifier is held; the arrow key itself brings the function flag, so code that tests for
    // flags equal to 0 would miss it.
    EXPECT_EQ(press(Qt::Key_Up).flags, FunctionKeyMask);
}

TEST_F(Events, AKeyNobodyTakesEndsWithABeep)
{
    view->passKeysOn = true;
    // Compared as a difference, so beeps from earlier tests do not matter.
    const int before = beepCount();
    typeKey(window.get(), Qt::Key_Q, 0, QStringLiteral("q"));
    EXPECT_EQ(beepCount(), before + 1);
}

// After a press, the view gets the drags and the release of that press; a 0.0 s perform
// scheduled by mouseDown: runs after the release, not before.
TEST_F(Events, APressIsTrackedUntilItsRelease)
{
    view->flipped = true;
    bool performed = false;
    view->onMouseDown = [&](const core::Ref<Event> &) {
        // Due at once, but it waits while the loop is in tracking mode: the first drain leaves
        // performed false, and the drain after the release runs it.
        core::RunLoop::currentRunLoop()->performAfterDelay(nullptr, 0.0, [&] { performed = true; });
    };
    mouseDown(view.get(), {10, 15});
    drainRunLoop();
    EXPECT_FALSE(performed);
    EXPECT_EQ(core::RunLoop::currentRunLoop()->currentMode(), core::EventTrackingRunLoopMode);
    mouseDragged(view.get(), {30, 20});
    mouseDragged(view.get(), {150, 90}); // outside the view: still its drag
    mouseUp(view.get(), {150, 90});
    EXPECT_EQ(core::RunLoop::currentRunLoop()->currentMode(), core::DefaultRunLoopMode);
    drainRunLoop();
    EXPECT_TRUE(performed);
    // Positions are not clamped to the view: 150,90 is noted as it is, though the view is only 100
    // by 60.
    EXPECT_EQ(view->mouse,
              (QStringList{QStringLiteral("down 10,15 x1"), QStringLiteral("dragged 30,20 x1"),
                           QStringLiteral("dragged 150,90 x1"), QStringLiteral("up 150,90 x1")}));
    // Removed so that the clicks below schedule no further performs.
    view->onMouseDown = nullptr;
    view->mouse.clear();
    // A double click is two full presses, the first with click count 1 and the second with 2.
    click(view.get(), {5, 5}, 0, 2);
    EXPECT_EQ(view->mouse,
              (QStringList{QStringLiteral("down 5,5 x1"), QStringLiteral("up 5,5 x1"),
                           QStringLiteral("down 5,5 x2"), QStringLiteral("up 5,5 x2")}));
}

TEST_F(Events, ATrackingHandlerTakesTheRestOfThePress)
{
    QStringList handled;
    // The handler is installed while mouseDown is still running. The press is already noted by
    // then, so it is the view's only entry; the drag and the release go to the handler instead of
    // the view.
    view->onMouseDown = [&](const core::Ref<Event> &) {
        window->trackMouseEvents(
            [&](const core::Ref<Event> &event) { handled << QString::number(int(event->type())); });
    };
    mouseDown(view.get(), {10, 10});
    mouseDragged(view.get(), {12, 10});
    mouseUp(view.get(), {12, 10});
    EXPECT_EQ(handled, (QStringList{QString::number(int(EventType::LeftMouseDragged)),
                                    QString::number(int(EventType::LeftMouseUp))}));
    EXPECT_EQ(view->mouse, QStringList{QStringLiteral("down 10,10 x1")});
}

// A click into a window that is not key makes it key; the view gets the click only when it
// accepts the first mouse.
TEST_F(Events, TheFirstClickIntoAnotherWindow)
{
    auto other = core::make<Window>(core::Rect(300, 50, 200, 150), StandardWindowMask);
    // Does not override acceptsFirstMouse, so the click that makes its window key is not passed on
    // to it.
    auto target = core::make<RecordingView>(core::Rect(0, 0, 50, 50));
    other->contentView()->addSubview(target);
    // Shows the window without making it key, so the next click is the one that does.
    other->orderFront(nullptr);
    click(target.get(), {5, 5});
    EXPECT_TRUE(other->isKeyWindow());
    EXPECT_TRUE(target->mouse.isEmpty());
    // Takes the key state back, to show that the rule holds each time the window has lost it and
    // not just for its very first click.
    window->makeKeyWindow();
    click(target.get(), {5, 5});
    EXPECT_TRUE(other->isKeyWindow());
    EXPECT_TRUE(target->mouse.isEmpty());
    // A press in the key window reaches the view and makes it first responder.
    click(target.get(), {6, 6});
    // One press and one release.
    EXPECT_EQ(target->mouse.size(), 2);
    EXPECT_EQ(other->firstResponder(), target.get());
    // TearDown hides only the fixture's window, so this one is hidden here.
    other->orderOut(nullptr);
}
