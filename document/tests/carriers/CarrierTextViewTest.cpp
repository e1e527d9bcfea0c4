// The theorem, emphasis and list carriers over the text storage of a real text view in an
// offscreen window: a refusing delegate stops the emphasis and list carriers and the theorem's
// removal, never the theorem's wake; an accepting view tells of each wake once. And a snapshot
// of a woken text holding all three.
#include "CarrierTexts.h"

#include <document/carriers/EmphasisCarrier.h>
#include <document/carriers/EnumerateCarrier.h>
#include <document/carriers/TheoremCarrier.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Theorem.h>
#include <document/testing/DocumentFixture.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/text/AttributedString.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>
#include <platform/ui/text/TextViewDelegate.h>

#include <QImage>

using namespace documenttest;
using namespace carriertest;
using namespace tessaline;
using core::Range;

namespace {

// Gives one fixed answer to the view's question before a change and counts how often it is asked.
// The fixture below sets it on a real view and counts the view's change notices beside it, so a
// test can tell apart whether a carrier asked, whether it obeyed and whether it announced its
// change. The first test sets the answer, loads a text, which puts both counters back to zero, and
// then calls a carrier directly on the view's storage.
class Delegate : public ui::TextViewDelegate
{
public:
    bool refuse = false;
    int asks = 0;
    bool textViewShouldChangeTextInRangeReplacementString(ui::TextView *, Range,
                                                          const Ref<core::String> &) override
    {
        // Counted before the answer is given, so a refused question counts too; the theorem's
        // refused removal is expected to leave exactly 1 here.
        ++asks;
        return !refuse;
    }
};

class CarrierTextView : public LiveDocuments
{
protected:
    void SetUp() override
    {
        LiveDocuments::SetUp();
        // The view has the window's size, 520 by 420, and its container follows its width, so
        // lines wrap inside what the snapshot shows.
        view = core::make<ui::TextView>(core::Rect(0, 0, 520, 420));
        view->setDelegate(&delegate);
        view->textContainer()->setWidthTracksTextView(true);
        window->contentView()->addSubview(view);
        window->makeKeyAndOrderFront(nullptr);
        // Bound to this one view, so notices of other text views are not counted. The block
        // captures the fixture, which is why TearDown has to take the observer away before the
        // fixture is gone.
        core::NotificationCenter::defaultCenter()->addObserver(
            this, ui::TextDidChangeNotification, view.get(),
            [this](const Ref<core::Notification> &) { ++changes; });
    }
    void TearDown() override
    {
        core::NotificationCenter::defaultCenter()->removeObserver(this);
        window->orderOut(nullptr);
    }

    void load(const Ref<core::AttributedString> &text)
    {
        // The text goes in even while the delegate refuses, as the refusing round needs it to. The
        // counters are cleared after it, not before, so nothing that loading adds to them reaches
        // a test's expectations.
        storage().setAttributedString(text);
        delegate.asks = 0;
        changes = 0;
    }
    ui::TextStorage &storage() const { return *view->textStorage(); }
    // Gives one character per index, "x" where the attribute is set and "." where it is not, so a
    // string comparison checks both the place and the extent. With only the "b" of "a b c"
    // emphasised the result is "..x..".
    QString attributed(const QString &name) const
    {
        QString out;
        for (qsizetype i = 0; i < storage().length(); ++i)
            out += storage().attributeAtIndex(name, i) ? QStringLiteral("x") : QStringLiteral(".");
        return out;
    }

    Ref<ui::Window> window =
        core::make<ui::Window>(core::Rect(40, 40, 520, 420), ui::StandardWindowMask);
    Ref<ui::TextView> view;
    Delegate delegate;
    int changes = 0;
};

Ref<core::AttributedString> plain(const QString &text)
{
    return core::AttributedString::with(
        text,
        core::Dictionary::with({{ui::FontAttributeName,
                                 ui::Font::fontWithNameSize(QStringLiteral("Helvetica"), 12)}}));
}

} // namespace

TEST_F(CarrierTextView, RefusalsAndNoticesOfTheView)
{
    Context context(model);
    auto body = insertSection(*context, QStringLiteral("S"))->body();
    const QString typed = QStringLiteral("a b c\n\u2022 one\n\u2022 two");
    // The first line and its line feed take 6 characters, so the list is the 11 characters from
    // index 6 to the end of the 17.
    const Range list(6, typed.size() - 6);
    // Both rounds share the body but load the text anew and make new carriers, so the accepting
    // round starts from plain text whatever the refusing one left in the storage.
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refusing" : "accepting");
        delegate.refuse = refuse;
        load(plain(typed));
        auto emphasis = core::make<EmphasisCarrier>();
        emphasis->initWithBody(body);
        // Range(2, 1) is the "b". The last argument, which would receive the new length, may be
        // null.
        EXPECT_EQ(emphasis->awakeInRangeAttributedStringTextViewLength(Range(2, 1), storage(),
                                                                       view.get(), nullptr),
                  !refuse);
        // Only the first 6 characters are compared, the line "a b c" with its line feed, which
        // keeps the list out of this check.
        EXPECT_EQ(attributed(QYEmphasisAttributeName).left(6),
                  refuse ? QStringLiteral("......") : QStringLiteral("..x..."));
        EXPECT_EQ(changes, refuse ? 0 : 1);

        // Cleared between the two wakes, so that the list's own notice is counted from zero.
        changes = 0;
        auto enumerate = core::make<EnumerateCarrier>();
        enumerate->initWithBody(body);
        EXPECT_EQ(enumerate->awakeInRangeAttributedStringTextViewLength(list, storage(), view.get(),
                                                                        nullptr),
                  !refuse);
        // Waking turns the blank after each bullet into a tab. The length stays 17, so the
        // emphasis at index 2 and the start of the list at 6 do not move.
        EXPECT_EQ(storage().string(),
                  refuse ? typed : QStringLiteral("a b c\n\u2022\tone\n\u2022\ttwo"));
        // Two markers were rewritten, yet waking the list gives a single notice, unlike its
        // removal below.
        EXPECT_EQ(changes, refuse ? 0 : 1);

        if (!refuse) {
            // Removal: one notice per marker and one for the whole.
            delegate.refuse = false;
            changes = 0;
            // The extent of the list is read back from the attribute the wake has set, instead of
            // reusing the typed range.
            Range run;
            (void)storage().attributeAtIndex(QYEnumerateAttributeName, 6, &run);
            EXPECT_TRUE(
                enumerate->removeInRangeAttributedStringTextView(run, storage(), view.get()));
            EXPECT_EQ(storage().string(), typed);
            EXPECT_EQ(changes, 3);
            changes = 0;
            EXPECT_TRUE(emphasis->removeInRangeAttributedStringTextView(Range(2, 1), storage(),
                                                                        view.get()));
            EXPECT_EQ(attributed(QYEmphasisAttributeName).left(6), QStringLiteral("......"));
            EXPECT_EQ(changes, 1);
        } else {
            // The removals ask too: the woken text stays.
            delegate.refuse = false;
            // The refused wakes above left nothing to remove, so the text is woken here with an
            // accepting delegate before the refusal is switched on again.
            ASSERT_TRUE(emphasis->awakeInRangeAttributedStringTextViewLength(Range(2, 1), storage(),
                                                                             view.get(), nullptr));
            ASSERT_TRUE(enumerate->awakeInRangeAttributedStringTextViewLength(list, storage(),
                                                                              view.get(), nullptr));
            delegate.refuse = true;
            changes = 0;
            // Taken after the wake, so it holds the tabs; a removal that changed a marker before
            // noticing the refusal would show up as a difference.
            const QString shown = storage().string();
            EXPECT_FALSE(emphasis->removeInRangeAttributedStringTextView(Range(2, 1), storage(),
                                                                         view.get()));
            Range run;
            (void)storage().attributeAtIndex(QYEnumerateAttributeName, 6, &run);
            EXPECT_FALSE(
                enumerate->removeInRangeAttributedStringTextView(run, storage(), view.get()));
            EXPECT_EQ(storage().string(), shown);
            EXPECT_EQ(attributed(QYEmphasisAttributeName).left(6), QStringLiteral("..x..."));
            EXPECT_EQ(changes, 0);
        }
    }

    // The theorem's wake never asks; its removal does.
    delegate.refuse = true;
    load(plain(QStringLiteral("Lemma (Zorn) Every chain")));
    auto theorem = core::make<TheoremCarrier>();
    theorem->initWithBody(body);
    // A carrier initialised with a body has a theorem before any text is woken. The check has to
    // stop the test, since the theorem is dereferenced below.
    ASSERT_TRUE(theorem->theorem());
    qsizetype length = -1;
    EXPECT_TRUE(theorem->awakeInRangeAttributedStringTextViewLength(
        Range(0, storage().length()), storage(), view.get(), &length));
    // The typed text has 24 characters and the woken one 26, so later calls must use the length
    // handed back and not the typed one.
    EXPECT_EQ(length, 26);
    EXPECT_EQ(delegate.asks, 0);
    // The theorem's key is taken from the first word of the typed text.
    EXPECT_EQ(theorem->theorem()->key(), QStringLiteral("Lemma"));
    EXPECT_FALSE(
        theorem->removeInRangeAttributedStringTextView(Range(0, length), storage(), view.get()));
    // One question is enough: after the refusal the carrier neither asks again nor touches the 26
    // characters.
    EXPECT_EQ(delegate.asks, 1);
    EXPECT_EQ(storage().length(), 26);
    delegate.refuse = false;
    changes = 0;
    EXPECT_TRUE(
        theorem->removeInRangeAttributedStringTextView(Range(0, length), storage(), view.get()));
    // Removal undoes the growth as well, from 26 characters back to the 24 that were typed, and
    // tells of it once.
    EXPECT_EQ(storage().string(), QStringLiteral("Lemma (Zorn) Every chain"));
    EXPECT_EQ(changes, 1);
}

// A woken text with a labelled theorem, the three emphasis kinds and a nested list, as the
// view shows it.
TEST_F(CarrierTextView, ASnapshotOfAWokenText)
{
    Context context(model);
    const Paper paper = paperWithTheorem(*context);
    const auto &document = paper.document;
    const auto &body = paper.body;
    body->setString(
        QStringLiteral("<theorem propertyId=%1>Theorem (Pythagoras) In a right triangle the "
                       "square of the hypotenuse is the sum of the squares of the other two "
                       "sides.</theorem>\nPlain text, <emphasis kind=0>emphasised</emphasis>, "
                       "<emphasis kind=1>bold</emphasis> and <emphasis "
                       "kind=2>\\textbf{raw}</emphasis>.\n<enumerate>\u2022 Apples\n\u2022 "
                       "Pears\n - ripe\n - green\n\u2022 Plums</enumerate>\nThe end.")
            .arg(paper.key));
    load(body->attributedStringWithCountCenterPropertyObserver(document->countCenter().get(),
                                                               nullptr));
    // The document's number is asked for and not written down as a constant; the theorem is then
    // number 1 within it.
    const QString n = QString::number(document->countCenter()->documentNumber());
    EXPECT_TRUE(storage().string().startsWith(QStringLiteral("Theorem %1.1 (Pythagoras)").arg(n)));
    // A null image ends the test here, before the loops below read pixels from it.
    const QImage image = ui::testing::snapshot(window.get(), QStringLiteral("carriers-woken-text"));
    ASSERT_FALSE(image.isNull());
    // Something is drawn in the dark green of raw LaTeX.
    bool green = false;
    for (int y = 0; y < image.height() && !green; ++y)
        for (int x = 0; x < image.width() && !green; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The raw LaTeX colour, rgb(0,74,6), fits these bounds, while black text fails on
            // green 0 and white on red 255. A pixel half blended with white, about (128,165,131),
            // fails too, so at least one pixel must be nearly pure.
            green = c.red() < 40 && c.green() > 50 && c.green() < 110 && c.blue() < 40;
        }
    EXPECT_TRUE(green);
}
