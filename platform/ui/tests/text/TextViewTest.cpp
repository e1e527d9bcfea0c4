/*
 * Drives a text view through the keys, mouse, pasteboard, drops and input-method events that a
 * user would cause, and checks its text, selection, scrolling and reports. The fixture puts one
 * view in a key window as first responder, with a delegate that records questions and calls and an
 * observer that notes each processing pass of the view's storage. A test usually loads text and a
 * selection, which also empties these records, then acts and compares. Tests that need a view with
 * overrides swap it in with show before loading. The zoom and scrolling tests build their own
 * views, whose clip view has bounds smaller than its frame.
 */
#include <platform/ui/app/Event.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ClipView.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>
#include <platform/ui/text/TextViewDelegate.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui::testing;
using ui::AttachmentAttributeName;
using ui::attributedStringWithAttachment;
using ui::Color;
using ui::CommandKeyMask;
using ui::Event;
using ui::Font;
using ui::FontAttributeName;
using ui::ForegroundColorAttributeName;
using ui::FrameRect;
using ui::ShiftKeyMask;
using ui::StandardWindowMask;
using ui::TextAttachment;
using ui::TextAttachmentCell;
using ui::TextStorageDidProcessEditingNotification;
using ui::TextStorageWillProcessEditingNotification;
using ui::TextViewDelegate;
using ui::View;
using ui::Window;

namespace {

// Makes a string of one UTF-16 unit, for control characters such as u(8) and function-key codes
// such as u(0xF702).
QString u(char16_t c)
{
    return QString(QChar(c));
}

// Records what the view asks and tells; refuses every change when told to.
class RecordingDelegate : public TextViewDelegate
{
public:
    bool refuse = false;
    struct Ask
    {
        core::Range range;
        QString string;
        bool nilString;
    };
    // Filled before the answer is given, so refused changes are counted as well.
    std::vector<Ask> asks;
    // Holds the calls in the order they came, so tests can compare sequence as well as number.
    QStringList calls;

    bool
    textViewShouldChangeTextInRangeReplacementString(ui::TextView *, core::Range range,
                                                     const core::Ref<core::String> &string) override
    {
        asks.push_back({range, string ? string->string() : QString(), !string});
        return !refuse;
    }
    void textDidBeginEditing(const core::Ref<core::Notification> &) override
    {
        calls << QStringLiteral("begin");
    }
    void textDidChange(const core::Ref<core::Notification> &) override
    {
        calls << QStringLiteral("change");
    }
    void textDidEndEditing(const core::Ref<core::Notification> &) override
    {
        calls << QStringLiteral("end");
    }
    void textViewClickedOnCellInRect(ui::TextView *, TextAttachmentCell *, core::Rect) override
    {
        calls << QStringLiteral("clicked");
    }
    void textViewDoubleClickedOnCellInRect(ui::TextView *, TextAttachmentCell *,
                                           core::Rect) override
    {
        calls << QStringLiteral("double");
    }
    void textViewDraggedCellInRectEvent(ui::TextView *, TextAttachmentCell *, core::Rect,
                                        const core::Ref<Event> &) override
    {
        calls << QStringLiteral("dragged");
    }
};

// A cell of a fixed size that fills its frame.
class BoxCell : public TextAttachmentCell
{
    CORE_OBJECT(BoxCell)
public:
    // A fixed size gives the test a known width, 70, to expect of the frame the view lays out.
    core::Size cellSize() const override { return {70, 30}; }
    core::Point cellBaselineOffset() const override { return {0, -8}; }
    void drawWithFrame(const core::Rect &frame, View *) override
    {
        Color::blueColor()->set();
        FrameRect(frame);
    }
};

// Sees every key first, then hands it to the platform's handling.
class KeyRecordingTextView : public ui::TextView
{
    CORE_OBJECT(KeyRecordingTextView)
public:
    using ui::TextView::TextView;
    QStringList seen;
    void keyDown(const core::Ref<Event> &event) override
    {
        // Recorded before the base class handles the key, so the list shows what arrived even if
        // nothing is typed.
        seen << event->characters();
        ui::TextView::keyDown(event);
    }
};

// Schedules a 0.0 s perform on every press and notes when it runs.
class PerformingTextView : public ui::TextView
{
    CORE_OBJECT(PerformingTextView)
public:
    using ui::TextView::TextView;
    QStringList log;
    void mouseDown(const core::Ref<Event> &event) override
    {
        // Scheduled before the base class handles the press, so it is already due while the view
        // tracks the mouse. If tracking let it run early, "perform" would appear in the log ahead
        // of its place.
        core::RunLoop::currentRunLoop()->performAfterDelay(
            core::Id(this), 0.0, [this] { log << QStringLiteral("perform"); });
        ui::TextView::mouseDown(event);
        log << QStringLiteral("down returned");
    }
};

core::Ref<core::Dictionary> helvetica(double size = 12)
{
    auto attributes = core::make<core::MutableDictionary>();
    attributes->setObjectForKey(Font::fontWithNameSize(QStringLiteral("Helvetica"), size),
                                FontAttributeName);
    return attributes;
}

} // namespace

// These classes answer to no selectors of their own, only to virtual overrides, so the bodies are
// empty.
CORE_DEFINE_CLASS(BoxCell, TextAttachmentCell, "TextViewTestBoxCell") {}
CORE_DEFINE_CLASS(KeyRecordingTextView, ui::TextView, "TextViewTestKeyRecordingTextView") {}
CORE_DEFINE_CLASS(PerformingTextView, ui::TextView, "TextViewTestPerformingTextView") {}

// The fixture takes the plain name TextView, which is why the view class is written as
// ui::TextView throughout and is missing from the using declarations above.
class TextView : public ::testing::Test
{
public:
    void SetUp() override { show(core::make<ui::TextView>(core::Rect(0, 0, 300, 200))); }
    void TearDown() override
    {
        // The observers capture this fixture, which is destroyed after the test, so they must not
        // outlive it.
        core::NotificationCenter::defaultCenter()->removeObserver(this);
        window->orderOut(nullptr);
    }

    // Puts a view under test in place of the current one and ties the delegate and the pass
    // observer to it. SetUp calls it with a plain view, and a test may call it again with a
    // subclass.
    void show(const core::Ref<ui::TextView> &textView)
    {
        if (view)
            view->removeFromSuperview();
        view = textView;
        view->setDelegate(&delegate);
        view->textContainer()->setWidthTracksTextView(true);
        view->setFrameSize({300, 200});
        window->contentView()->addSubview(view);
        // Typed keys go to the window's first responder, so the view has to be made that before a
        // test types.
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(view.get());
        // On a second call this drops the observers of the former view's storage, so that only the
        // new storage adds to the notices.
        core::NotificationCenter::defaultCenter()->removeObserver(this);
        for (const QString &name :
             {TextStorageWillProcessEditingNotification, TextStorageDidProcessEditingNotification})
            core::NotificationCenter::defaultCenter()->addObserver(
                this, name, view->textStorage(), [this](const core::Ref<core::Notification> &n) {
                    notices << (n->name() == TextStorageWillProcessEditingNotification
                                    ? QStringLiteral("will")
                                    : QStringLiteral("did"));
                });
    }

    // The text with the attributes of body text, the selection, and fresh
    // records.
    void load(const QString &text, core::Range selection)
    {
        // Replacing the text is itself a processing pass, and so is noted; the records are
        // therefore emptied last.
        view->textStorage()->setAttributedString(core::AttributedString::with(text, helvetica()));
        view->setSelectedRange(selection);
        reset();
    }
    void reset()
    {
        delegate.asks.clear();
        delegate.calls.clear();
        notices.clear();
    }

    core::Ref<Window> window = core::make<Window>(core::Rect(40, 40, 300, 200), StandardWindowMask);
    core::Ref<ui::TextView> view;
    RecordingDelegate delegate;
    QStringList notices;
};

// Every way text comes in or goes asks once, with the range and string that
// change, and makes one processing pass; a refusing delegate leaves the text as
// it was.
TEST_F(TextView, EveryInputPathAsksOnceAndProcessesOnce)
{
    // This character takes two UTF-16 units, so "a" and the pair have length 3, and Backspace at 3
    // must ask for {1, 2}, never for half of the pair.
    const QString pair = QString::fromUtf16(u"\U0001D400");
    auto commit = [](ui::TextView *v, const QString &text) {
        // The event has no preedit text, only a commit, and goes straight to the Qt widget, as an
        // input method would send it, without any key press.
        QInputMethodEvent event({}, {});
        event.setCommitString(text);
        QCoreApplication::sendEvent(v->widget(), &event);
    };
    using Step = std::function<void(TextView &)>;
    auto type = [](int key, const QString &text = {}) {
        // The key and text are captured by value because the step runs long after this call has
        // returned. The fixture is passed in when the step runs.
        return [key, text](TextView &f) { typeKey(f.window.get(), key, 0, text); };
    };
    struct Case
    {
        const char *name;
        QString text;
        core::Range selection;
        Step scene; // steps that set the scene, neither counted nor refused
        Step act;
        core::Range askedRange;
        QString askedString;
        QString after;
    };
    // Each row lists a name, text, selection, scene, act, the range and string the delegate must
    // be asked about, and the text afterwards. The range is in the text as it stands before the
    // act, so for undo of "xy" it is {2, 2} with an empty string.
    const std::vector<Case> cases = {
        {"typing",
         QStringLiteral("ab"),
         {1, 0},
         {},
         type(Qt::Key_X, QStringLiteral("x")),
         {1, 0},
         QStringLiteral("x"),
         QStringLiteral("axb")},
        {"backspace over a selection",
         QStringLiteral("abcd"),
         {1, 2},
         {},
         type(Qt::Key_Backspace, u(8)),
         {1, 2},
         QString(),
         QStringLiteral("ad")},
        {"backspace after a surrogate pair",
         QStringLiteral("a") + pair,
         {3, 0},
         {},
         type(Qt::Key_Backspace, u(8)),
         {1, 2},
         QString(),
         QStringLiteral("a")},
        {"forward delete",
         QStringLiteral("abc"),
         {1, 0},
         {},
         type(Qt::Key_Delete),
         {1, 1},
         QString(),
         QStringLiteral("ac")},
        {"return",
         QStringLiteral("ab"),
         {1, 0},
         {},
         type(Qt::Key_Return, u(13)),
         {1, 0},
         QStringLiteral("\n"),
         QStringLiteral("a\nb")},
        {"paste",
         QStringLiteral("ab"),
         {1, 0},
         [](TextView &) {
             // The type is declared before the string is written for it, and all this happens in
             // the scene so that the act is the paste alone.
             auto pasteboard = ui::Pasteboard::generalPasteboard();
             pasteboard->declareTypesOwner({ui::StringPboardType}, nullptr);
             pasteboard->setStringForType(QStringLiteral("pp"), ui::StringPboardType);
         },
         [](TextView &f) { f.view->paste(nullptr); },
         {1, 0},
         QStringLiteral("pp"),
         QStringLiteral("appb")},
        {"drop of text",
         QStringLiteral("abc"),
         {0, 0},
         {},
         [](TextView &f) {
             ui::testing::FakeDraggingInfo info;
             // A pasteboard of its own keeps the dragged text apart from the general one that the
             // paste case uses.
             info.pasteboard =
                 ui::Pasteboard::pasteboardWithName(QStringLiteral("TextViewTestDrag"));
             info.pasteboard->declareTypesOwner({ui::StringPboardType}, nullptr);
             info.pasteboard->setStringForType(QStringLiteral("dd"), ui::StringPboardType);
             // Half a point to the right of the left edge of "c" is nearer to that edge than to
             // the next, so the drop lands before it, at 2, although the selection is at 0.
             const core::Rect r = f.view->rectForCharacterRange({2, 1});
             // A null view stands for the window, so the location is given in window coordinates.
             info.location = f.view->convertPointToView({r.minX() + 0.5, r.midY()}, nullptr);
             f.view->registerForDraggedTypes({ui::StringPboardType});
             ui::testing::dropOnto(f.view.get(), info);
         },
         {2, 0},
         QStringLiteral("dd"),
         QStringLiteral("abddc")},
        {"input-method commit",
         QStringLiteral("ab"),
         {2, 0},
         {},
         [&](TextView &f) { commit(f.view.get(), QStringLiteral("\u00e9")); },
         {2, 0},
         QStringLiteral("\u00e9"),
         QStringLiteral("ab\u00e9")},
        {"preedit over a selection",
         QStringLiteral("abc"),
         {0, 2},
         {},
         [](TextView &f) { f.view->setMarkedText(QStringLiteral("k")); },
         {0, 2},
         QString(),
         QStringLiteral("c")},
        {"undo",
         QStringLiteral("ab"),
         {2, 0},
         [](TextView &f) { typeText(f.window.get(), QStringLiteral("xy")); },
         [](TextView &f) { f.view->undo(nullptr); },
         {2, 2},
         QString(),
         QStringLiteral("ab")},
        {"redo",
         QStringLiteral("ab"),
         {2, 0},
         [](TextView &f) {
             // Typing and undoing leaves one step to redo. Both happen in the scene, where their
             // own questions and passes are wiped before the count starts.
             typeText(f.window.get(), QStringLiteral("x"));
             f.view->undo(nullptr);
         },
         [](TextView &f) { f.view->redo(nullptr); },
         {2, 0},
         QStringLiteral("x"),
         QStringLiteral("abx")},
    };
    // The whole table runs twice, first with a delegate that agrees and then with one that
    // refuses, so each path is shown to respect the answer as well as to ask.
    for (bool refuse : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (refuse ? " (refused)" : ""));
            load(c.text, c.selection);
            if (c.scene)
                c.scene(*this);
            // The scene may have edited too: typing "xy" leaves two questions and two passes
            // behind.
            reset();
            // Taken after the scene, since a refused undo must leave "abxy", not the "ab" that was
            // loaded.
            const QString before = view->string();
            // Refusal lasts only for the act. Left on, it would also block the typing in the scene
            // of the next case.
            delegate.refuse = refuse;
            c.act(*this);
            delegate.refuse = false;
            // An assertion rather than an expectation, because the next lines read the first
            // entry.
            ASSERT_EQ(delegate.asks.size(), 1u);
            EXPECT_EQ(delegate.asks[0].range, c.askedRange);
            EXPECT_EQ(delegate.asks[0].string, c.askedString);
            if (refuse) {
                EXPECT_EQ(view->string(), before);
                // A refused change must not even open a pass, so the storage's observers hear
                // nothing at all.
                EXPECT_TRUE(notices.isEmpty()) << notices.join(u' ').toStdString();
                EXPECT_EQ(delegate.calls.count(QStringLiteral("change")), 0);
                continue;
            }
            // Exactly one pair means one pass: a replacement done as a deletion and then an
            // insertion would show two.
            EXPECT_EQ(notices, QStringList({QStringLiteral("will"), QStringLiteral("did")}));
            EXPECT_EQ(view->string(), c.after);
            EXPECT_EQ(delegate.calls.count(QStringLiteral("change")), 1);
        }
    }
}

// An override of keyDown sees the platform's characters and hands the key back;
// a dead key reaches it with empty characters and composes with the next key.
TEST_F(TextView, KeyOverrideSeesThePlatformsCharactersAndDeadKeysCompose)
{
    // Kept under its own type to reach the list of seen keys; the fixture's view is the same
    // object after show.
    auto recording = core::make<KeyRecordingTextView>(core::Rect(0, 0, 300, 200));
    show(recording);
    load(QStringLiteral("abc"), {1, 0});
    typeKey(window.get(), Qt::Key_Left);
    typeKey(window.get(), Qt::Key_Right);
    typeKey(window.get(), Qt::Key_Right);
    typeKey(window.get(), Qt::Key_Backspace, 0, u(8));
    // The arrows carry no text from Qt and arrive as function-key codes, and Backspace is sent as
    // 8 but seen as 0x7F. The caret goes 1, 0, 1, 2, so Backspace removes "b".
    EXPECT_EQ(recording->seen, QStringList({u(0xF702), u(0xF703), u(0xF703), u(0x7F)}));
    EXPECT_EQ(view->string(), QStringLiteral("ac"));

    recording->seen.clear();
    // The Backspace above has already asked once, and the check below expects a single question.
    reset();
    typeKey(window.get(), Qt::Key_Dead_Acute);
    typeKey(window.get(), Qt::Key_E, 0, QStringLiteral("e"));
    EXPECT_EQ(recording->seen, QStringList({QString(), QStringLiteral("e")}));
    // The accent alone inserts nothing and asks nothing; with "e" it becomes one character, typed
    // at 1 where the caret was left.
    EXPECT_EQ(view->string(), QStringLiteral("a\u00e9c"));
    ASSERT_EQ(delegate.asks.size(), 1u);
    EXPECT_EQ(delegate.asks[0].string, QStringLiteral("\u00e9"));
}

TEST_F(TextView, KeysMoveAndSelectAsTheDesktopDoes)
{
    // The newline is at 7, "three" fills 8 to 12, and the end of the text is 13.
    load(QStringLiteral("one two\nthree"), {0, 0});
    typeKey(window.get(), Qt::Key_Right, CommandKeyMask);
    // A word move to the right stops at the end of "one", not at the start of the next word.
    EXPECT_EQ(view->selectedRange(), core::Range(3, 0));
    typeKey(window.get(), Qt::Key_Right, ShiftKeyMask);
    typeKey(window.get(), Qt::Key_Right, ShiftKeyMask);
    EXPECT_EQ(view->selectedRange(), core::Range(3, 2));
    typeKey(window.get(), Qt::Key_Down);
    // Only the line is checked, because the column reached depends on the widths of the glyphs.
    EXPECT_GE(view->selectedRange().location, 8);
    typeKey(window.get(), Qt::Key_End, CommandKeyMask);
    EXPECT_EQ(view->selectedRange(), core::Range(13, 0));
    typeKey(window.get(), Qt::Key_Home);
    // Home goes to the start of the current line, 8, and not to the start of the text.
    EXPECT_EQ(view->selectedRange(), core::Range(8, 0));
    // A control character nothing binds types nothing.
    typeKey(window.get(), Qt::Key_Escape, 0, u(27));
    EXPECT_EQ(view->string(), QStringLiteral("one two\nthree"));
}

// The first line lies at the top, and at every zoom the character under the
// centre of each character's rectangle is that character, also for a real
// click.
TEST_F(TextView, HitTestingMatchesPaintingAtEveryScale)
{
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        // A clip view that zooms its document view as a scroll view's clip view
        // does.
        auto clip = core::make<View>(core::Rect(0, 0, 300, 200));
        // The frame stays 300 by 200 while the bounds shrink, which is what zooms: at 2.0 the
        // bounds are 150 by 100, so one unit inside covers two outside.
        clip->setBoundsSize({300 / scale, 200 / scale});
        window->contentView()->addSubview(clip);
        // Sized in the clip view's own units, so that it fills the clip view at each scale.
        auto textView = core::make<ui::TextView>(core::Rect(0, 0, 300 / scale, 200 / scale));
        clip->addSubview(textView);
        textView->textStorage()->setAttributedString(
            core::AttributedString::with(QStringLiteral("Wide Quillary\ntext"), helvetica()));
        window->makeFirstResponder(textView.get());
        EXPECT_DOUBLE_EQ(textView->scale(), scale);
        EXPECT_NEAR(textView->rectForCharacterRange({0, 1}).minY(), 0, 0.01);
        const QString text = textView->string();
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A line break has no glyph whose centre could be hit.
            if (text.at(i) == u'\n')
                continue;
            const core::Rect r = textView->rectForCharacterRange({i, 1});
            EXPECT_EQ(textView->characterIndexForPoint({r.midX(), r.midY()}), i) << i;
        }
        const core::Rect r = textView->rectForCharacterRange({5, 1});
        // A quarter of the way into "Q", at 5, is in its left half, so the caret goes before it;
        // in the right half it would go after it.
        click(textView.get(), {r.minX() + r.size.width * 0.25, r.midY()});
        EXPECT_EQ(textView->selectedRange(), core::Range(5, 0));
        const QImage picture =
            snapshot(clip.get(), QStringLiteral("ui.text.TextView.scale_%1").arg(scale * 100));
        // Ink of the first line lies inside its rectangle, scaled.
        const core::Rect line = textView->rectForCharacterRange({0, 13});
        int inkInside = 0, inkBelow = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 128)
                    (y <= line.maxY() * scale + 1 ? inkInside : inkBelow)++;
        EXPECT_GT(inkInside, 0);
        // Taken out again so that the next scale starts with no earlier clip view in the window.
        clip->removeFromSuperview();
    }
}

// One click, a double click and a drag on an attachment's cell reach the
// delegate in turn.
TEST_F(TextView, PressesOnACellGoToTheDelegate)
{
    // The attachment is placed between "a" and "b", so its character has index 1 and the cell has
    // text on both sides.
    auto attachment = core::make<TextAttachment>();
    attachment->setAttachmentCell(core::make<BoxCell>());
    auto text = core::make<core::MutableAttributedString>(QStringLiteral("ab"), helvetica());
    text->insertAttributedString(attributedStringWithAttachment(attachment), 1);
    view->textStorage()->setAttributedString(text);
    reset();
    const core::Rect cell = view->cellFrameAtIndex(1);
    // Checked first because the later presses aim at the centre of this frame, which would mean
    // nothing if it were empty.
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_NEAR(cell.size.width, 70, 0.5);
    const core::Point centre{cell.midX(), cell.midY()};
    click(view.get(), centre);
    // Lets the first click finish before the next begins, so the two are handled as separate
    // gestures.
    drainRunLoop();
    click(view.get(), centre, 0, 2);
    drainRunLoop();
    mouseDown(view.get(), centre);
    mouseDragged(view.get(), {centre.x + 20, centre.y});
    mouseDragged(view.get(), {centre.x + 30, centre.y});
    mouseUp(view.get(), {centre.x + 30, centre.y});
    // The single click gives one "clicked", the double click "clicked" and "double", and the drag
    // "clicked" and "dragged". The drag is reported once although the mouse moved twice.
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("clicked"), QStringLiteral("clicked"),
                                           QStringLiteral("double"), QStringLiteral("clicked"),
                                           QStringLiteral("dragged")}));
    // Dragging the cell reports to the delegate but does not itself take the attachment out of the
    // text.
    EXPECT_EQ(view->string(), QStringLiteral("a\uFFFCb"));
}

// A press runs in the event-tracking mode: a 0.0 s perform scheduled by an
// override runs after the release.
TEST_F(TextView, APerformScheduledInMouseDownRunsAfterTheRelease)
{
    auto performing = core::make<PerformingTextView>(core::Rect(0, 0, 300, 200));
    show(performing);
    load(QStringLiteral("some text"), {0, 0});
    // The button stays down here, so the loop run that follows happens in the middle of the press.
    mouseDown(view.get(), {10, 5});
    drainRunLoop();
    // The perform has been due since the press, yet the run must leave it waiting while the button
    // is held.
    EXPECT_EQ(performing->log, QStringList({QStringLiteral("down returned")}));
    mouseUp(view.get(), {10, 5});
    drainRunLoop();
    EXPECT_EQ(performing->log,
              QStringList({QStringLiteral("down returned"), QStringLiteral("perform")}));
}

TEST_F(TextView, MouseSelectsWordsParagraphsAndExtends)
{
    // "alpha" is 0 to 4, "beta" 6 to 9, the newline 10 and "gamma" 11 to 15.
    load(QStringLiteral("alpha beta\ngamma"), {0, 0});
    const core::Rect beta = view->rectForCharacterRange({7, 1});
    const core::Point inBeta{beta.midX(), beta.midY()};
    click(view.get(), inBeta, 0, 2);
    EXPECT_EQ(view->selectedRange(), core::Range(6, 4));
    drainRunLoop();
    click(view.get(), inBeta, 0, 3);
    // Three clicks take the paragraph with its newline, so 11 characters and not 10.
    EXPECT_EQ(view->selectedRange(), core::Range(0, 11));
    drainRunLoop();
    const core::Rect a = view->rectForCharacterRange({1, 1});
    // Just inside the left edge of character 1, so the caret lands at 1. That becomes the fixed
    // end for the Shift click, which reaches 13 and selects 13 - 1 = 12 characters.
    click(view.get(), {a.minX() + 0.5, a.midY()});
    const core::Rect g = view->rectForCharacterRange({13, 1});
    click(view.get(), {g.minX() + 0.5, g.midY()}, ShiftKeyMask);
    EXPECT_EQ(view->selectedRange(), core::Range(1, 12));
    // The press below falls inside the selection just made, where a drag would carry the text out
    // instead of selecting. Collapsing it first makes this an ordinary drag, from 1 to 7.
    view->setSelectedRange({0, 0});
    mouseDown(view.get(), {a.minX() + 0.5, a.midY()});
    mouseDragged(view.get(), {beta.minX() + 0.5, beta.midY()});
    mouseUp(view.get(), {beta.minX() + 0.5, beta.midY()});
    EXPECT_EQ(view->selectedRange(), core::Range(1, 6));
}

// Typing is one undo step until the selection moves; every step goes through
// the edit path; a change the view did not make clears the stack.
TEST_F(TextView, UndoCoalescesTypingAndForgetsForeignChanges)
{
    load(QStringLiteral("ab"), {2, 0});
    typeText(window.get(), QStringLiteral("xyz"));
    EXPECT_EQ(view->string(), QStringLiteral("abxyz"));
    // Moving the selection closes the typing step, so "q" becomes a second one and does not join
    // "xyz".
    view->setSelectedRange({0, 0});
    typeText(window.get(), QStringLiteral("q"));
    // Takes back only "q"; the next undo removes "xyz" in one go, and the redo brings it back
    // whole.
    view->undo(nullptr);
    EXPECT_EQ(view->string(), QStringLiteral("abxyz"));
    view->undo(nullptr);
    EXPECT_EQ(view->string(), QStringLiteral("ab"));
    view->redo(nullptr);
    EXPECT_EQ(view->string(), QStringLiteral("abxyz"));
    EXPECT_TRUE(view->canUndo());
    // "q" is still waiting to be redone, so both directions have something to lose when the
    // foreign change comes.
    EXPECT_TRUE(view->canRedo());
    // Behind the view's back.
    view->textStorage()->replaceCharactersInRange({0, 1}, QStringLiteral("Z"));
    EXPECT_FALSE(view->canUndo());
    EXPECT_FALSE(view->canRedo());
    // With nothing on the stack this must do nothing; replaying an old step would apply ranges
    // that no longer match the text.
    view->undo(nullptr);
    EXPECT_EQ(view->string(), QStringLiteral("Zbxyz"));
    // Attributes only change no characters, and the stack stays.
    typeText(window.get(), QStringLiteral("k"));
    view->textStorage()->addAttribute(ForegroundColorAttributeName, Color::redColor(), {0, 1});
    EXPECT_TRUE(view->canUndo());
}

// Two typed characters make one "begin" and two "change" calls. The view is already first
// responder and the records are emptied by load, so "begin" comes with the first edit and not with
// the focus.
TEST_F(TextView, EditingIsBegunOnceAndEndedOnResign)
{
    load(QStringLiteral("ab"), {2, 0});
    typeText(window.get(), QStringLiteral("cd"));
    // No responder is named, so the view gives up its place, and that is what ends the editing.
    window->makeFirstResponder(nullptr);
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("begin"), QStringLiteral("change"),
                                           QStringLiteral("change"), QStringLiteral("end")}));
}

// copy: declares and writes the string and RTF; paste: into a rich-text view gives back the
// same runs.
TEST_F(TextView, CopyAndPasteKeepTheRuns)
{
    // A font that differs from body text in family, style and size, so a lost run would show in
    // the name or the point size.
    auto emphasis = core::make<core::MutableDictionary>();
    emphasis->setObjectForKey(Font::fontWithNameSize(QStringLiteral("Times-BoldItalic"), 13),
                              FontAttributeName);
    auto text = core::make<core::MutableAttributedString>(QStringLiteral("plain "), helvetica());
    text->appendAttributedString(
        core::AttributedString::with(QStringLiteral("emphasis"), emphasis));
    text->appendAttributedString(
        core::AttributedString::with(QStringLiteral(" tail"), helvetica()));
    view->textStorage()->setAttributedString(text);
    // Covers "n " in Helvetica and "emphas" in the other font, so the copied piece crosses from
    // one run into the next and ends inside it.
    view->setSelectedRange({4, 8});
    view->copy_(nullptr);
    auto pasteboard = ui::Pasteboard::generalPasteboard();
    // The order counts as well as the content: the plain string is declared ahead of the RTF.
    EXPECT_EQ(pasteboard->types(), QStringList({ui::StringPboardType, ui::RTFPboardType}));
    ASSERT_TRUE(pasteboard->stringForType(ui::StringPboardType));
    EXPECT_EQ(pasteboard->stringForType(ui::StringPboardType)->string(),
              QStringLiteral("n emphas"));
    ASSERT_TRUE(pasteboard->dataForType(ui::RTFPboardType));

    // Taken before pasting, as the reference for comparison. The text is 19 long, so the paste at
    // its end fills {19, 8}.
    const auto copied = view->textStorage()->attributedSubstringFromRange({4, 8});
    view->setSelectedRange({view->string().size(), 0});
    reset();
    view->paste(nullptr);
    // Pasting several runs still asks a single time, with the plain characters only.
    ASSERT_EQ(delegate.asks.size(), 1u);
    EXPECT_EQ(delegate.asks[0].string, QStringLiteral("n emphas"));
    const auto pasted = view->textStorage()->attributedSubstringFromRange({19, 8});
    EXPECT_EQ(pasted->string(), copied->string());
    for (qsizetype i = 0; i < 8; ++i) {
        auto a = core::cast<Font>(copied->attributeAtIndex(FontAttributeName, i));
        auto b = core::cast<Font>(pasted->attributeAtIndex(FontAttributeName, i));
        // Guards the lines below, which read both fonts.
        ASSERT_TRUE(a && b) << i;
        EXPECT_EQ(b->fontName(), a->fontName()) << i;
        EXPECT_EQ(b->pointSize(), a->pointSize()) << i;
    }
    // A plain-text view takes the string only, with its typing attributes.
    view->setRichText(false);
    view->setSelectedRange({0, 0});
    view->paste(nullptr);
    // Index 2 is the "e" of the pasted "n emphas", which was bold italic where it was copied.
    // Finding Helvetica there shows that the RTF was not used.
    auto font = core::cast<Font>(view->textStorage()->attributeAtIndex(FontAttributeName, 2));
    EXPECT_EQ(font->fontName(), QStringLiteral("Helvetica"));

    // A drop that offers no text is refused and changes nothing.
    view->registerForDraggedTypes({ui::StringPboardType, ui::FilenamesPboardType});
    ui::testing::FakeDraggingInfo files;
    files.pasteboard = ui::Pasteboard::pasteboardWithName(QStringLiteral("TextViewTestFiles"));
    files.pasteboard->declareTypesOwner({ui::FilenamesPboardType}, nullptr);
    const QString before = view->string();
    EXPECT_FALSE(ui::testing::dropOnto(view.get(), files));
    EXPECT_EQ(view->string(), before);
}

// A drag that starts inside the selection takes the selected text out as plain text and
// RTF; a press there without a drag places the insertion point.
TEST_F(TextView, DraggingTheSelectionPutsItOnTheDragPasteboard)
{
    load(QStringLiteral("alpha beta gamma"), {6, 4});
    auto drag = ui::Pasteboard::pasteboardWithName(ui::DragPboard);
    // Declaring no types empties the pasteboard, so what is found there later must come from this
    // drag.
    drag->declareTypesOwner({}, nullptr);
    const core::Rect e = view->rectForCharacterRange({7, 1});
    const core::Point inside{e.midX(), e.midY()};
    // Pressing inside the selection could still turn into a drag; since none follows, the click
    // collapses the selection.
    click(view.get(), inside);
    EXPECT_EQ(view->selectedRange().length, 0);
    drainRunLoop();

    // The click has just collapsed the selection, so it is made again for the drag to start in.
    view->setSelectedRange({6, 4});
    mouseDown(view.get(), inside);
    mouseDragged(view.get(), {inside.x + 30, inside.y + 20});
    mouseUp(view.get(), {inside.x + 30, inside.y + 20});
    ASSERT_TRUE(drag->stringForType(ui::StringPboardType));
    EXPECT_EQ(drag->stringForType(ui::StringPboardType)->string(), QStringLiteral("beta"));
    EXPECT_TRUE(drag->dataForType(ui::RTFPboardType));
    // The selection goes out as a copy: the view's own text keeps its characters.
    EXPECT_EQ(view->string(), QStringLiteral("alpha beta gamma"));
}

// As the document view of a scroll view the text view follows its text's height and
// scrolls its clip view to show a range, at 100% and zoomed.
TEST_F(TextView, InAScrollViewScrollingShowsTheRange)
{
    for (double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        auto scrollView = core::make<ui::ScrollView>(core::Rect(0, 0, 300, 200));
        scrollView->setHasVerticalScroller(true);
        window->contentView()->addSubview(scrollView);
        // Read after the scroller is turned on, since that can take room from the content.
        const core::Size content = scrollView->contentSize();
        scrollView->contentView()->setBoundsSize({content.width / scale, content.height / scale});
        // Only 10 high to begin with, so the height checked below must come from the view growing
        // with its text.
        auto textView = core::make<ui::TextView>(core::Rect(0, 0, content.width / scale, 10));
        scrollView->setDocumentView(textView);
        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("Line %1\n").arg(i);
        textView->textStorage()->setAttributedString(
            core::AttributedString::with(text, helvetica()));
        drainRunLoop();
        EXPECT_GT(textView->frame().size.height, 600);
        EXPECT_DOUBLE_EQ(textView->scale(), scale);
        const qsizetype last = text.size() - 3;
        textView->scrollRangeToVisible({last, 1});
        const core::Rect visible = scrollView->documentVisibleRect();
        const core::Rect r = textView->rectForCharacterRange({last, 1});
        EXPECT_GE(r.minY(), visible.minY());
        EXPECT_LE(r.maxY(), visible.maxY() + 0.01);
        textView->scrollRangeToVisible({0, 1});
        // Going back to the start must bring the very top into view, showing that the view scrolls
        // upwards as well as down.
        EXPECT_NEAR(scrollView->documentVisibleRect().minY(), 0, 0.01);
        scrollView->removeFromSuperview();
    }
}

// A writer fills many screens of a text view in a scroll view through real keys, at 100% and
// at "160%": after every key the caret stands inside the visible area; Page Down and Page Up
// move the caret and the visible area by the visible height less one line; the wheel over the
// text moves it by the scroll view's line scroll a notch.
TEST_F(TextView, TheCaretStaysInSightOverManyScreens)
{
    for (double scale : {1.0, 1.6}) {
        SCOPED_TRACE(scale);
        // A window of its own, made key further down, receives the typing here instead of the
        // fixture's window.
        auto writing = core::make<Window>(core::Rect(60, 60, 420, 400), StandardWindowMask);
        auto scrollView = core::make<ui::ScrollView>(core::Rect(0, 0, 420, 400));
        scrollView->setHasVerticalScroller(true);
        writing->contentView()->addSubview(scrollView);
        const core::Size content = scrollView->contentSize();
        scrollView->contentView()->setBoundsSize({content.width / scale, content.height / scale});
        auto textView = core::make<ui::TextView>(
            core::Rect(0, 0, content.width / scale, content.height / scale));
        scrollView->setDocumentView(textView);
        writing->makeKeyAndOrderFront(nullptr);
        writing->makeFirstResponder(textView.get());
        // Where an input method is told the caret stands, in the text view's points.
        auto caret = [&] {
            // Qt gives this rectangle in the widget's coordinates, which are zoomed, so each value
            // is divided by the scale: at 1.6 a caret at 160 stands at 100 in the text view.
            const QRectF r = textView->widget()->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
            return core::Rect(r.x() / scale, r.y() / scale, r.width() / scale, r.height() / scale);
        };
        auto visible = [&] { return scrollView->documentVisibleRect(); };
        auto inSight = [&] {
            // Both rectangles are in the text view's units. The caret has to fit from top to
            // bottom, with a hundredth allowed for rounding.
            const core::Rect c = caret(), v = visible();
            return c.minY() >= v.minY() - 0.01 && c.maxY() <= v.maxY() + 0.01;
        };
        for (int line = 0; line < 60; ++line) {
            typeText(writing.get(), QStringLiteral("Line %1 of a text that goes on").arg(line));
            // Stops at the first failure, which names its line; otherwise each later key could
            // report the same fault.
            ASSERT_TRUE(inSight()) << "typing line " << line;
            typeKey(writing.get(), Qt::Key_Return, 0, u(13));
            ASSERT_TRUE(inSight()) << "after Return on line " << line;
        }
        // Shows that the text really outgrew the window, without which the caret checks above
        // would prove little.
        EXPECT_GT(caret().minY(), 1000);
        EXPECT_GT(visible().minY(), 600);
        // The caret is as tall as its line, so its height serves below as the size of one line.
        const double lineHeight = caret().size.height;

        // Ctrl+Home, the arrows over a screen and more, Home and End, Ctrl+End.
        typeKey(writing.get(), Qt::Key_Home, CommandKeyMask);
        EXPECT_EQ(textView->selectedRange(), core::Range(0, 0));
        EXPECT_NEAR(visible().minY(), 0, 0.01);
        for (int i = 0; i < 40; ++i) {
            typeKey(writing.get(), Qt::Key_Down);
            ASSERT_TRUE(inSight()) << "down " << i;
        }
        typeKey(writing.get(), Qt::Key_End);
        EXPECT_TRUE(inSight());
        for (int i = 0; i < 35; ++i) {
            typeKey(writing.get(), Qt::Key_Up);
            ASSERT_TRUE(inSight()) << "up " << i;
        }
        typeKey(writing.get(), Qt::Key_End, CommandKeyMask);
        EXPECT_EQ(textView->selectedRange().location, textView->string().size());
        EXPECT_TRUE(inSight());
        // The furthest the visible area can scroll; the paging and wheel checks below measure from
        // it.
        const double bottom = visible().minY();

        // Page Up from the end moves both by a page; Page Down over the whole text from the
        // top keeps the caret where it stands in the visible area until the end is shown.
        const double page = visible().size.height - lineHeight;
        const double caretBefore = caret().minY();
        typeKey(writing.get(), Qt::Key_PageUp);
        EXPECT_NEAR(visible().minY(), bottom - page, 0.5);
        // The caret can stand only on whole lines, so it may miss the exact page distance by up to
        // one.
        EXPECT_NEAR(caret().minY(), caretBefore - page, lineHeight);
        EXPECT_TRUE(inSight());
        typeKey(writing.get(), Qt::Key_Home, CommandKeyMask);
        int pages = 0;
        // The limit of 20 ends the loop if Page Down should stop short of the end of the text; the
        // check after the loop then fails.
        while (textView->selectedRange().location < textView->string().size() && pages < 20) {
            // Both are noted before the key: the top of the visible area, and how far below it the
            // caret stands.
            const double top = visible().minY(), at = caret().minY() - top;
            typeKey(writing.get(), Qt::Key_PageDown);
            ++pages;
            ASSERT_TRUE(inSight()) << "page " << pages;
            // The last page is cut short by the end of the text, so a full page of movement is
            // expected only while the bottom has not been reached.
            if (visible().minY() < bottom - 0.5) {
                EXPECT_NEAR(visible().minY() - top, page, 0.5) << "page " << pages;
                EXPECT_NEAR(caret().minY() - visible().minY(), at, lineHeight) << "page " << pages;
            }
        }
        EXPECT_EQ(textView->selectedRange().location, textView->string().size());
        EXPECT_NEAR(visible().minY(), bottom, 0.5);
        // A text that fitted in a single page would leave the paging steps hardly tested.
        EXPECT_GE(pages, 2);

        // Two notches toward the top over the text show two line scrolls of what lies above.
        const core::Rect shownText = visible();
        scrollWheel(textView.get(), {shownText.midX(), shownText.midY()}, 2);
        // Scrolling up lowers the top edge, so two notches take two line scrolls off it; the
        // opposite turn must return exactly to the bottom.
        EXPECT_NEAR(visible().minY(), bottom - 2 * scrollView->lineScroll(), 0.01);
        scrollWheel(textView.get(), {shownText.midX(), shownText.midY()}, -2);
        EXPECT_NEAR(visible().minY(), bottom, 0.01);
        snapshot(scrollView.get(), QStringLiteral("ui.text.TextView.scrolled_%1").arg(scale * 100));
        writing->orderOut(nullptr);
    }
}
