// The body controller: loading, writing every edit back, the fixes after typing, link clicks,
// a refused load, and a person driving the view over many screens of text.
#include "TextTesting.h"

#include <document/carriers/EmphasisCarrier.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextViewDelegate.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>
#include <tests/support/Scaling.h>

using namespace texttest;

namespace {

class BodyController : public BodyEditing
{
protected:
    [[nodiscard]] int properties() const
    {
        const auto list = core::cast<core::Array>(body->valueForKey(QStringLiteral("properties")));
        return list ? int(list->count()) : 0;
    }
};

// A session that records the link clicks passed on to it.
class RecordingSession : public core::Object
{
    CORE_OBJECT(RecordingSession)
public:
    int clicks = 0;
    void linkClicked(const core::Ref<core::Notification> &) { ++clicks; }
};
CORE_DEFINE_CLASS(RecordingSession, core::Object, "QuillaryTestRecordingSession")
{
    c.method("linkClicked:", &RecordingSession::linkClicked);
}

// Refuses every change of the text.
class RefusingLoad : public ui::TextViewDelegate
{
public:
    bool textViewShouldChangeTextInRangeReplacementString(ui::TextView *, core::Range,
                                                          const core::Ref<core::String> &) override
    {
        return false;
    }
};

} // namespace

// Loading tells the delegate nothing and stores nothing; nil empties the text, and refresh
// without a body keeps it empty.
TEST_F(BodyController, LoadingStoresNothingAndNilEmpties)
{
    body->setString(QStringLiteral("stored words"));
    edit->saveChanges();
    controller->refresh();
    EXPECT_EQ(shown(), QStringLiteral("stored words"));
    EXPECT_FALSE(edit->hasChanges());
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_EQ(
        controller->attributesForFirstCharacter()->objectForKey(tessaline::QYBodyAttributeName),
        core::Id(body));
    controller->setBody(nullptr);
    EXPECT_EQ(shown(), QString());
    EXPECT_EQ(controller->attributesForFirstCharacter()->count(), 0u);
    controller->refresh();
    EXPECT_EQ(shown(), QString());
    type(QStringLiteral("typed"));
    EXPECT_EQ(storedText(), QStringLiteral("stored words"));
}

// A view that refuses the whole-text replacement keeps the previous body and text: typing goes
// to the previous body, the new one stays as it was.
TEST_F(BodyController, RefusedLoadKeepsThePreviousBody)
{
    type(QStringLiteral("first"));
    const auto other = documenttesting::insert<tessaline::Body>(*edit, QStringLiteral("Body"));
    other->setString(QStringLiteral("other text"));
    RefusingLoad refusing;
    view->setDelegate(&refusing);
    controller->setBody(other);
    view->setDelegate(controller.get());
    EXPECT_EQ(controller->body(), body);
    EXPECT_EQ(shown(), QStringLiteral("first"));
    view->setSelectedRange({5, 0});
    type(QStringLiteral("!"));
    EXPECT_EQ(other->string(), QStringLiteral("other text"));
    EXPECT_EQ(storedText(), QStringLiteral("first!"));
}

// A line feed typed inside a list item: the next line starts without the list's attribute and
// paragraph style.
TEST_F(BodyController, LineFeedInAListItemEndsTheListFormatting)
{
    body->setString(QStringLiteral("<enumerate>- first item\n- second</enumerate>\nafter"));
    controller->refresh();
    const qsizetype at = shown().indexOf(QStringLiteral("item"));
    ASSERT_GT(at, 0) << shown().toStdString();
    ASSERT_TRUE(storage().attributeAtIndex(tessaline::QYEnumerateAttributeName, at));
    ASSERT_TRUE(storage().attributeAtIndex(ui::ParagraphStyleAttributeName, at));
    view->setSelectedRange({at, 0});
    key(Qt::Key_Return, 0, QStringLiteral("\r"));
    ASSERT_EQ(shown().at(at), u'\n');
    EXPECT_FALSE(storage().attributeAtIndex(tessaline::QYEnumerateAttributeName, at + 1));
    EXPECT_FALSE(storage().attributeAtIndex(ui::ParagraphStyleAttributeName, at + 1));
}

// LaTeX mode wraps what is typed into a raw-LaTeX emphasis, but not inside an emphasis.
TEST_F(BodyController, LatexModeWrapsTypedCharacters)
{
    type(QStringLiteral("plain "));
    view->lexwrite(nullptr);
    type(QStringLiteral("\\alpha"));
    view->lexwrite(nullptr);
    type(QStringLiteral(" more"));
    const QString stored = storedText();
    EXPECT_EQ(stored, QStringLiteral("plain <emphasis kind=2>\\alpha</emphasis> more"));

    // Inside a bold emphasis typing in LaTeX mode joins the emphasis.
    view->setSelectedRange({0, 5});
    choose("createEmphasis:");
    view->setSelectedRange({2, 0});
    view->lexwrite(nullptr);
    type(QStringLiteral("X"));
    view->lexwrite(nullptr);
    EXPECT_TRUE(storedText().startsWith(QStringLiteral("<emphasis kind=0>plXain</emphasis>")))
        << storedText().toStdString();
}

// Deleting a formula takes its Formula out of the body's properties before the text is
// stored: no formula row is left after the save.
TEST_F(BodyController, DeletingAFormulaDeletesItsRow)
{
    type(QStringLiteral("a"));
    choose("insertFormula:");
    type(QStringLiteral("x"));
    view->leaveCurrentAttachment();
    EXPECT_EQ(properties(), 1);
    storedText();
    EXPECT_EQ(storedCount(QStringLiteral("Formula")), 1);
    const qsizetype at = shown().indexOf(ui::AttachmentCharacter);
    view->setSelectedRange({at + 1, 0});
    key(Qt::Key_Backspace);
    EXPECT_EQ(shown().indexOf(ui::AttachmentCharacter), -1);
    EXPECT_EQ(properties(), 0);
    EXPECT_FALSE(storedText().contains(QStringLiteral("<formula")));
    EXPECT_EQ(storedCount(QStringLiteral("Formula")), 0);
}

// A caption controller has no session: a link click goes nowhere; with a session it reaches
// the session's linkClicked:.
TEST_F(BodyController, LinkClicksReachTheSessionOnly)
{
    const auto click = [&] {
        core::NotificationCenter::defaultCenter()->postNotificationNameObject(
            quillary::QYLinkClickedNotification, core::Id(view));
    };
    click();
    auto session = core::make<RecordingSession>();
    auto withSession = core::make<MarkingController>();
    open(withSession);
    controller->initWithSessionController(session.get());
    click();
    EXPECT_EQ(session->clicks, 1);
    controller->setTextView(nullptr);
    click();
    EXPECT_EQ(session->clicks, 1);
}

// A person driving the view: many screens typed, then selecting by keyboard back to the top and
// down past the visible area; the insertion point and the selection's end stay in view.
TEST_F(BodyController, TheCaretStaysInViewOverManyScreens)
{
    const auto caretVisible = [&] {
        const core::Range s = view->selectedRange();
        const core::Rect caret = view->rectForCharacterRange({s.max(), 0});
        const core::Rect visible = view->visibleRect();
        return caret.minY() >= visible.minY() - 1 && caret.maxY() <= visible.maxY() + 1;
    };
    for (int line = 0; line < 80; ++line) {
        type(QStringLiteral("Line %1 of the footnote, typed key by key.").arg(line));
        key(Qt::Key_Return, 0, QStringLiteral("\r"));
        ASSERT_TRUE(caretVisible()) << "after line " << line;
    }
    EXPECT_GT(view->frame().size.height, 4 * view->visibleRect().size.height);
    key(Qt::Key_Home, ui::CommandKeyMask);
    EXPECT_EQ(view->selectedRange().location, 0);
    EXPECT_TRUE(caretVisible());
    for (int i = 0; i < 40; ++i) {
        key(Qt::Key_Down, ui::ShiftKeyMask);
        ASSERT_TRUE(caretVisible()) << "after selecting line " << i;
    }
    EXPECT_GT(view->selectedRange().length, 0);
    ui::testing::snapshot(window.get(), QStringLiteral("quillary_bodytext_scrolled"));
    EXPECT_TRUE(storedText().startsWith(QStringLiteral("Line 0 of the footnote")));
}

// Typing cost against the length of the body: a key at the end of a long footnote costs about
// what it costs in a short one (thread processor time, the two sizes timed in turns).
TEST_F(BodyController, TypingCostStaysFlat)
{
    const auto lines = [](int n) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += QStringLiteral("Line %1 of a long footnote, with words enough to fill it.\n")
                        .arg(i);
        return text;
    };
    // The short text in a window of its own.
    const auto shortBody = documenttesting::insert<tessaline::Body>(*edit, QStringLiteral("Body"));
    shortBody->setString(lines(25));
    auto shortController = core::make<MarkingController>();
    shortController->initWithSessionController(nullptr);
    const auto shortScroll = quillary::BodyTextView::scrollViewWithRectTextStorage(
        core::Rect(0, 0, 480, 320), shortController->textStorage());
    const auto shortView =
        core::cast<quillary::BodyTextView>(core::Id(shortScroll->documentView()));
    shortView->setDelegate(shortController.get());
    shortController->setTextView(shortView);
    shortController->setBody(shortBody);
    auto shortWindow =
        core::make<ui::Window>(core::Rect(80, 220, 480, 320), ui::StandardWindowMask);
    shortWindow->contentView()->addSubview(shortScroll);
    shortWindow->makeKeyAndOrderFront(nullptr);
    shortWindow->makeFirstResponder(shortView.get());

    body->setString(lines(400));
    controller->refresh();
    window->makeKeyAndOrderFront(nullptr);
    window->makeFirstResponder(view.get());

    // Ten characters typed at the end and taken away again.
    const auto keys = [](ui::Window *w, quillary::BodyTextView *v) {
        v->setSelectedRange({v->textStorage()->length(), 0});
        for (int i = 0; i < 10; ++i)
            ui::testing::typeText(w, QStringLiteral("x"));
        for (int i = 0; i < 10; ++i)
            ui::testing::typeKey(w, Qt::Key_Backspace);
        ui::testing::drainRunLoop();
    };
    const double ratio = perUnitRatio(
        20, [&] { keys(shortWindow.get(), shortView.get()); }, 20,
        [&] { keys(window.get(), view.get()); });
    EXPECT_LT(ratio, 3.0) << "a key in 400 lines against one in 25";
    EXPECT_EQ(shortController->textStorage()->string(), lines(25));
    shortWindow->orderOut(nullptr);
    shortView->setDelegate(nullptr);
    shortController->setTextView(nullptr);
}
