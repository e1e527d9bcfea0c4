// The body text view: typing and making structure in a footnote stored in the database, the
// typing attributes, the label-space guard, removing structure, titles and zoom.
#include "TextTesting.h"

#include <app/windows/ScaleController.h>

#include <document/carriers/EmphasisCarrier.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/model/Link.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/TextViewDelegate.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <functional>

using namespace texttest;

namespace {

class BodyTextView : public BodyEditing
{
protected:
    // Selects the first occurrence of the text in what is shown.
    void select(const QString &text, qsizetype extra = 0)
    {
        const qsizetype at = shown().indexOf(text);
        ASSERT_GE(at, 0) << text.toStdString();
        view->setSelectedRange({at, text.size() + extra});
    }
    // Right arrows until the edited formula lets the insertion point out.
    void leaveFormula()
    {
        for (int i = 0; i < 8 && view->currentFormula(); ++i)
            key(Qt::Key_Right);
        ASSERT_FALSE(view->currentFormula());
    }
};

// A view on a storage of its own in a window, no controller: the typing attributes and the
// guards alone.
struct LoneView
{
    core::Ref<quillary::QYTextStorage> storage = core::make<quillary::QYTextStorage>();
    core::Ref<tessaline::ScalingScrollView> scrollView =
        quillary::BodyTextView::scrollViewWithRectTextStorage(core::Rect(0, 0, 360, 200),
                                                              storage.get());
    core::Ref<quillary::BodyTextView> view =
        core::cast<quillary::BodyTextView>(core::Id(scrollView->documentView()));
    core::Ref<ui::Window> window =
        core::make<ui::Window>(core::Rect(40, 240, 360, 200), ui::StandardWindowMask);

    explicit LoneView(const QString &text)
    {
        apptesting::startApplication();
        storage->replaceCharactersInRange({0, 0}, text);
        window->contentView()->addSubview(scrollView);
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(view.get());
    }
    ~LoneView() { window->orderOut(nullptr); }
    // Types one character at the position and answers its attributes.
    core::Ref<core::Dictionary> typeAt(qsizetype p, const QString &character = QStringLiteral("Z"))
    {
        view->setSelectedRange({p, 0});
        ui::testing::typeText(window.get(), character);
        EXPECT_EQ(storage->string().mid(p, 1), character);
        return storage->attributesAtIndex(p);
    }
};

class RefusingView : public ui::TextViewDelegate
{
public:
    bool textViewShouldChangeTextInRangeReplacementString(ui::TextView *, core::Range,
                                                          const core::Ref<core::String> &) override
    {
        return false;
    }
};

core::Ref<tessaline::EmphasisCarrier> emphasis(int kind)
{
    auto carrier = core::make<tessaline::EmphasisCarrier>();
    carrier->setKind(kind);
    return carrier;
}

} // namespace

// Typing into the footnote's empty body, then a theorem, an emphasis, a list and a formula
// with a superscript typed by the stroke map's key: all stored, and shown again by a new
// controller.
TEST_F(BodyTextView, TypingAndCarriersAreStoredAndShownAgain)
{
    type(QStringLiteral("Lemma groups commute\nsome bold word\n- a\n- b\n"));
    EXPECT_EQ(storedText(), QStringLiteral("Lemma groups commute\nsome bold word\n- a\n- b\n"));

    select(QStringLiteral("Lemma groups commute"));
    choose("createTheorem:");
    select(QStringLiteral("bold"));
    choose("createEmphasis:");
    select(QStringLiteral("- a\n- b"));
    choose("createEnumerate:");
    view->setSelectedRange({storage().length(), 0});
    choose("insertFormula:");
    ASSERT_TRUE(view->currentFormula());
    type(QStringLiteral("x"));
    key(Qt::Key_U, ui::CommandKeyMask); // the map's superscript
    type(QStringLiteral("2"));
    leaveFormula();
    type(QStringLiteral("end"));
    ui::testing::snapshot(window.get(), QStringLiteral("quillary_bodytext"));

    const QString stored = storedText();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("<theorem propertyId="))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("Lemma groups commute</theorem>")))
        << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("some <emphasis kind=0>bold</emphasis> word")))
        << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("<enumerate>- a\n- b</enumerate>")))
        << stored.toStdString();
    const QString mathml = firstFormula(stored);
    // The engine writes content MathML: the superscript is a power.
    EXPECT_EQ(mathml, QStringLiteral("<apply><power/><ci>x</ci><cn>2</cn></apply>"));
    EXPECT_EQ(storedCount(QStringLiteral("Theorem")), 1);
    EXPECT_EQ(storedCount(QStringLiteral("Formula")), 1);

    // A new controller on the same body shows the same characters and structure.
    const QString before = shown();
    const qsizetype boldAt = before.indexOf(QStringLiteral("bold"));
    const qsizetype listAt = before.indexOf(u'\n', boldAt) + 1;
    open(core::make<MarkingController>());
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(tessaline::theoremCarrierAtIndex(storage(), 0));
    EXPECT_TRUE(tessaline::emphasisCarrierAtIndex(storage(), boldAt));
    EXPECT_TRUE(tessaline::enumerateCarrierAtIndex(storage(), listAt));
    EXPECT_TRUE(
        tessaline::formulaCarrierAtIndex(storage(), shown().indexOf(ui::AttachmentCharacter)));
}

TEST_F(BodyTextView, TypingAttributesFollowLinksAndEmphases)
{
    struct Case
    {
        const char *name;
        std::function<void(LoneView &)> setUp;
        qsizetype at;
        const char *attribute;
        bool present;
    };
    const auto link = documenttesting::detached<tessaline::Link>(QStringLiteral("Link"), 41);
    const auto latex = emphasis(2);
    const auto linkOver = [&](LoneView &v) {
        v.storage->addAttribute(tessaline::QYLinkAttributeName, link, {0, 2});
    };
    const auto latexAtTheEnd = [&](LoneView &v) {
        v.storage->addAttribute(tessaline::QYEmphasisAttributeName, latex, {3, 2});
    };
    const Case cases[] = {
        // At 0 no link is consulted: typing takes the platform's (first character's) ones.
        {"at the start", linkOver, 0, "QYLinkAttributeName", true},
        {"after a link", linkOver, 2, "QYLinkAttributeName", false},
        {"inside a link", linkOver, 1, "QYLinkAttributeName", true},
        {"first character of an emphasis",
         [&](LoneView &v) {
             v.storage->addAttribute(tessaline::QYEmphasisAttributeName, emphasis(0), {3, 2});
             v.storage->addAttribute(ui::ForegroundColorAttributeName, ui::Color::redColor(),
                                     {3, 2});
         },
         3, "QYEmphasisAttributeName", true},
        {"after raw LaTeX at the end, LaTeX mode off", latexAtTheEnd, 5, "QYEmphasisAttributeName",
         false},
        {"after raw LaTeX at the end, LaTeX mode on",
         [&](LoneView &v) {
             latexAtTheEnd(v);
             v.view->lexwrite(nullptr);
         },
         5, "QYEmphasisAttributeName", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoneView v(QStringLiteral("ab cd"));
        c.setUp(v);
        const core::Ref<core::Dictionary> typed = v.typeAt(c.at);
        EXPECT_EQ(bool(typed->objectForKey(QString::fromLatin1(c.attribute))), c.present);
        if (QByteArray(c.name).startsWith("first character")) {
            EXPECT_TRUE(core::isEqual(typed->objectForKey(ui::ForegroundColorAttributeName),
                                      core::Id(ui::Color::redColor())));
        }
    }
    // lexwrite: on an empty selection twice leaves the mode as it was.
    LoneView v(QStringLiteral("ab"));
    EXPECT_FALSE(v.view->latexMode());
    v.view->lexwrite(nullptr);
    EXPECT_TRUE(v.view->latexMode());
    v.view->lexwrite(nullptr);
    EXPECT_FALSE(v.view->latexMode());
}

// Changes at a label's leading spaces are refused, one character further on allowed; by
// real keys too.
TEST_F(BodyTextView, LabelSpacesRefuseChanges)
{
    LoneView v(QStringLiteral("ab\t\t(1)"));
    const auto owner = core::str("label owner");
    v.storage->addAttribute(tessaline::QYLabelSpaceAttributeName, owner, {2, 2});
    EXPECT_FALSE(v.view->shouldChangeTextInRangeReplacementString({2, 0}, core::str("x")));
    EXPECT_FALSE(v.view->shouldChangeTextInRangeReplacementString({3, 1}, nullptr));
    EXPECT_TRUE(v.view->shouldChangeTextInRangeReplacementString({4, 1}, core::str("x")));
    EXPECT_TRUE(v.view->shouldChangeTextInRangeReplacementString({1, 0}, core::str("x")));
    v.view->setSelectedRange({4, 0});
    ui::testing::typeKey(v.window.get(), Qt::Key_Backspace);
    EXPECT_EQ(v.storage->string(), QStringLiteral("ab\t\t(1)"));
    v.view->setSelectedRange({5, 0});
    ui::testing::typeKey(v.window.get(), Qt::Key_Backspace);
    EXPECT_EQ(v.storage->string(), QStringLiteral("ab\t\t1)"));
}

// removeProperty: takes the emphasis before the link at the same place; a refused removal
// beeps and keeps it.
TEST_F(BodyTextView, RemovePropertyTakesTheEmphasisFirstAndBeepsWhenRefused)
{
    LoneView v(QStringLiteral("ab cd"));
    const auto link = documenttesting::detached<tessaline::Link>(QStringLiteral("Link"), 42);
    v.storage->addAttribute(tessaline::QYEmphasisAttributeName, emphasis(0), {0, 2});
    v.storage->addAttribute(tessaline::QYLinkAttributeName, link, {0, 2});
    v.view->setSelectedRange({1, 0});
    RefusingView refusing;
    v.view->setDelegate(&refusing);
    const int beeps = ui::testing::beepCount();
    v.view->removeProperty(nullptr);
    EXPECT_EQ(ui::testing::beepCount(), beeps + 1);
    EXPECT_TRUE(v.storage->attributeAtIndex(tessaline::QYEmphasisAttributeName, 1));
    v.view->setDelegate(nullptr);
    v.view->removeProperty(nullptr);
    EXPECT_FALSE(v.storage->attributeAtIndex(tessaline::QYEmphasisAttributeName, 1));
    EXPECT_TRUE(v.storage->attributeAtIndex(tessaline::QYLinkAttributeName, 1));
    EXPECT_EQ(ui::testing::beepCount(), beeps + 1);
}

// Emphasis, theorem and list on an empty selection beep and change nothing; a selection that
// is no list shows "ListFormatError"; a theorem and a numbered formula in a footnote take
// their labels without a count centre.
TEST_F(BodyTextView, InsertionsRefusedAndLabelsWithoutCountCentre)
{
    type(QStringLiteral("no list here"));
    const int beeps = ui::testing::beepCount();
    for (const char *action : {"createEmphasis:", "createTheorem:", "createEnumerate:"})
        choose(action);
    EXPECT_EQ(ui::testing::beepCount(), beeps + 3);
    EXPECT_EQ(shown(), QStringLiteral("no list here"));
    {
        ui::testing::AlertScript script;
        script.expect(core::InstallPaths::processName(),
                      quillary::localizedString(QStringLiteral("ListFormatError")),
                      ui::AlertDefaultReturn);
        view->setSelectedRange({0, storage().length()});
        choose("createEnumerate:");
    }
    EXPECT_FALSE(tessaline::enumerateCarrierAtIndex(storage(), 0));

    view->setSelectedRange({storage().length(), 0});
    type(QStringLiteral("\nLemma groups commute\n"));
    select(QStringLiteral("Lemma groups commute"));
    choose("createTheorem:");
    EXPECT_TRUE(shown().contains(QStringLiteral("Lemma??? groups commute")) ||
                shown().contains(QStringLiteral("Lemma ??? groups commute")))
        << shown().toStdString();

    // The formula number: disabled outside a formula, checked while a numbered one is edited.
    EXPECT_FALSE(isEnabled("addFormulaNumber:"));
    view->setSelectedRange({storage().length(), 0});
    choose("insertFormula:");
    ASSERT_TRUE(view->currentFormula());
    ASSERT_TRUE(isEnabled("addFormulaNumber:"));
    EXPECT_EQ(menuItem("addFormulaNumber:").second->state(), ui::OffState);
    choose("addFormulaNumber:");
    EXPECT_TRUE(view->currentFormula()->isNumbered());
    EXPECT_TRUE(isEnabled("addFormulaNumber:"));
    EXPECT_EQ(menuItem("addFormulaNumber:").second->state(), ui::OnState);
    const qsizetype formulaAt = shown().lastIndexOf(ui::AttachmentCharacter);
    EXPECT_EQ(shown().mid(formulaAt + 1, 6), QStringLiteral("\t\t(???"));
    leaveFormula();
    EXPECT_FALSE(isEnabled("addFormulaNumber:"));
}

// The title highlighting switches its item and the titles' background; the zoom actions
// reach the scroll view.
TEST_F(BodyTextView, HighlightingAndZoom)
{
    type(QStringLiteral("Title and text"));
    storage().addAttribute(tessaline::QYSectionTitleAttributeName, core::Number::withInt(1),
                           {0, 5});
    const auto background = [&] {
        return bool(storage().attributeAtIndex(ui::BackgroundColorAttributeName, 0));
    };
    choose("hightlightSectionTitles:");
    EXPECT_EQ(menuItem("hightlightSectionTitles:").second->state(), ui::OnState);
    EXPECT_TRUE(background());
    EXPECT_FALSE(storage().attributeAtIndex(ui::BackgroundColorAttributeName, 6));
    choose("hightlightSectionTitles:");
    EXPECT_EQ(menuItem("hightlightSectionTitles:").second->state(), ui::OffState);
    EXPECT_FALSE(background());

    {
        ui::testing::ModalScript script;
        script.then([](ui::Window *panel) {
            quillary::ScaleController::controller()->popup()->selectItemWithTitle(
                QStringLiteral("160%"));
            ui::testing::typeKey(panel, Qt::Key_Return, 0, QStringLiteral("\r"));
        });
        choose("scale:");
    }
    EXPECT_FLOAT_EQ(scrollView->scaleFactor(), 1.5f);
    const QStringList titles = tessaline::ScalingScrollView::scalePopUpTitles();
    const qsizetype at = titles.indexOf(QStringLiteral("160%"));
    choose("zoomIn:");
    EXPECT_FLOAT_EQ(scrollView->scaleFactor(),
                    tessaline::ScalingScrollView::newScaleFactorForTitle(titles.at(at + 1)));
    choose("zoomOut:");
    choose("zoomOut:");
    EXPECT_FLOAT_EQ(scrollView->scaleFactor(),
                    tessaline::ScalingScrollView::newScaleFactorForTitle(titles.at(at - 1)));
}
