// Formula keys and keyboard macros: real key events into a footnote holding a formula.
#include "TextTesting.h"

#include <document/carriers/EmphasisCarrier.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/carriers/FormulaCell.h>
#include <document/settings/FBUserDefaults.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>
#include <formula/strokes/QYStrokeManager.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextViewDelegate.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QTemporaryDir>

#include <functional>

using namespace texttest;

namespace {

const QString formulaElement =
    QStringLiteral("<formula><apply><eq/><ci>y</ci><cn>1</cn></apply></formula>");

// "ab", a formula, "cd".
class FormulaKeys : public BodyEditing
{
protected:
    QString initialText() const override
    {
        return QStringLiteral("ab") + formulaElement + QStringLiteral("cd");
    }
    [[nodiscard]] qsizetype formulaAt() const { return shown().indexOf(ui::AttachmentCharacter); }
    [[nodiscard]] tessaline::FormulaCarrier *formula() const
    {
        return dynamic_cast<tessaline::FormulaCarrier *>(
            tessaline::formulaCarrierAtIndex(storage(), formulaAt()).get());
    }
    [[nodiscard]] qsizetype caret() const { return view->selectedRange().location; }
    void setMacros(const QList<std::tuple<QString, QString, int>> &macros)
    {
        auto array = core::make<core::MutableArray>();
        for (const auto &[name, text, latex] : macros)
            array->addObject(
                core::Dictionary::with({{QStringLiteral("key"), core::str(name)},
                                        {QStringLiteral("text"), core::str(text)},
                                        {QStringLiteral("latex"), core::Number::withInt(latex)}}));
        tessaline::FBUserDefaults::standardUserDefaults()->setObjectForKey(
            array, QStringLiteral("latex_macros"));
    }
    // The macro key (the map's Ctrl-B), the name, then Return.
    void macro(const QString &name)
    {
        key(Qt::Key_B, ui::CommandKeyMask);
        type(name);
        key(Qt::Key_Return, 0, QStringLiteral("\r"));
    }
};

// Raises from inside the key handling, with "%" signs in its reason.
class RaisingView : public ui::TextViewDelegate
{
public:
    bool raise = true;
    bool textViewShouldChangeTextInRangeReplacementString(ui::TextView *, core::Range,
                                                          const core::Ref<core::String> &) override
    {
        if (raise)
            core::Exception::raise(QStringLiteral("TestException"),
                                   QStringLiteral("50% of %@ failed: %d"));
        return true;
    }
};

} // namespace

TEST_F(FormulaKeys, ArrowsEnterAndLeaveFormulas)
{
    const qsizetype f = formulaAt();
    ASSERT_EQ(f, 2);
    ASSERT_TRUE(formula());
    struct Case
    {
        const char *name;
        qsizetype start;
        std::vector<int> keys;
        bool inFormula;
        qsizetype caret;
    };
    const Case cases[] = {
        {"right arrow before it enters at the left end", 2, {Qt::Key_Right}, true, 2},
        {"left arrow at the left end leaves before it", 2, {Qt::Key_Right, Qt::Key_Left}, false, 2},
        {"left arrow after it enters from the right", 3, {Qt::Key_Left}, true, 2},
        {"right arrow at the right end leaves after it",
         3,
         {Qt::Key_Left, Qt::Key_Right},
         false,
         3},
        {"plain text moves as ever", 1, {Qt::Key_Right}, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->setSelectedRange({c.start, 0});
        for (int k : c.keys)
            key(k);
        EXPECT_EQ(bool(view->currentFormula()), c.inFormula);
        EXPECT_EQ(caret(), c.caret);
        EXPECT_EQ(view->shouldDrawInsertionPoint(), !c.inFormula);
        view->leaveCurrentAttachment();
    }
    EXPECT_EQ(shown().mid(0, 2), QStringLiteral("ab"));

    // Entered, the formula takes the keys; the snapshot shows its cursor, no insertion point.
    view->setSelectedRange({f + 1, 0});
    key(Qt::Key_Left);
    // From the right the whole formula is selected: typing replaces it.
    type(QStringLiteral("z+1"));
    ui::testing::snapshot(window.get(), QStringLiteral("quillary_formula_editing"));
    EXPECT_FALSE(view->shouldDrawInsertionPoint());
    EXPECT_EQ(firstFormula(storedText()),
              QStringLiteral("<apply><plus/><ci>z</ci><cn>1</cn></apply>"));
    for (int i = 0; i < 4 && view->currentFormula(); ++i)
        key(Qt::Key_Right);
    EXPECT_FALSE(view->currentFormula());
    EXPECT_EQ(caret(), f + 1);
}

// A formula as the text's last character: leaving it to the right ends at the text's end,
// and the first edit of that last character puts a line feed after it.
TEST_F(FormulaKeys, LastFormulaLeavesToTheEndAndGetsALineFeed)
{
    body->setString(QStringLiteral("ab") + formulaElement);
    controller->refresh();
    ASSERT_EQ(formulaAt(), 2);
    ASSERT_EQ(storage().length(), 3);
    view->setSelectedRange({3, 0});
    key(Qt::Key_Left);
    ASSERT_TRUE(view->currentFormula());
    type(QStringLiteral("+w"));
    EXPECT_EQ(shown().mid(2), QString(ui::AttachmentCharacter) + QStringLiteral("\n"));
    // Out to the right, in the line after it.
    for (int i = 0; i < 4 && view->currentFormula(); ++i)
        key(Qt::Key_Right);
    EXPECT_FALSE(view->currentFormula());
    EXPECT_EQ(caret(), 3);
    EXPECT_TRUE(storedText().endsWith(QStringLiteral("</formula>\n")));
}

// Left arrow after another kind of attachment moves over it as over any character.
TEST_F(FormulaKeys, OtherAttachmentsAreCharacters)
{
    storage().replaceCharactersInRange({0, 0}, QString(ui::AttachmentCharacter));
    storage().addAttribute(ui::AttachmentAttributeName, core::make<ui::TextAttachment>(), {0, 1});
    view->setSelectedRange({1, 0});
    key(Qt::Key_Left);
    EXPECT_FALSE(view->currentFormula());
    EXPECT_EQ(caret(), 0);
    key(Qt::Key_Right);
    EXPECT_FALSE(view->currentFormula());
    EXPECT_EQ(caret(), 1);
}

// A dead key and the letter compose through the platform's input, even with the letter bound
// in the stroke map (here as a parameter stroke, which would swallow the keys after it).
TEST_F(FormulaKeys, DeadKeyComposesWithABoundLetter)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("letter.strokemap"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "e" + 0x60 is U+00C5.
    file.write(QStringLiteral("( { controlChar = \"\u00C5\"; StrokeType = ParameterStroke; "
                              "strokecode = E00E; } )")
                   .toUtf8());
    file.close();
    ASSERT_TRUE(tessaline::QYStrokeManager::initializeStrokesFromPath(path));
    view->setSelectedRange({0, 0});
    key(Qt::Key_Dead_Acute);
    type(QStringLiteral("ex"));
    EXPECT_TRUE(shown().startsWith(QStringLiteral("\u00E9xab"))) << shown().toStdString();
}

TEST_F(FormulaKeys, KeyboardMacros)
{
    const QString end = QStringLiteral("<end>");
    struct Case
    {
        const char *name;
        QList<std::tuple<QString, QString, int>> macros;
        QString typed;
        QString inserted; // what stands between "cd" and the end of the text
        bool latexEmphasis;
    };
    const Case cases[] = {
        {"the later of two macros of one key",
         {{"m", "first", 0}, {"m", "second", 0}},
         "m",
         "second",
         false},
        {"a LaTeX macro loses its trailing line feed",
         {{"sec", "\\section{}\n", 1}},
         "sec",
         "\\section{}",
         true},
        {"a plain macro keeps it", {{"sec", "line\n", 0}}, "sec", "line\n", false},
        {"a printable hexadecimal code", {}, "3b1", QStringLiteral("\u03B1"), false},
        {"escape is not printable: the Return breaks the line", {}, "1b", "\n", false},
        {"a name that is neither", {{"m", "x", 0}}, "zz", "\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setMacros(c.macros);
        const qsizetype from = storage().length();
        view->setSelectedRange({from, 0});
        macro(c.typed);
        EXPECT_EQ(shown().mid(from), c.inserted);
        EXPECT_EQ(caret(), storage().length());
        const auto carrier = core::cast<tessaline::EmphasisCarrier>(
            storage().attributeAtIndex(tessaline::QYEmphasisAttributeName, from));
        EXPECT_EQ(carrier && carrier->isLatexEmphasis(), c.latexEmphasis);
        storage().deleteCharactersInRange({from, storage().length() - from});
    }
    setMacros({});
    EXPECT_EQ(shown(),
              QStringLiteral("ab") + QString(ui::AttachmentCharacter) + QStringLiteral("cd"));
    EXPECT_FALSE(storedText().contains(QStringLiteral("second")));
}

// upgradePart: outside a formula does nothing; an exception while a key is handled shows its
// text as it stands and the view goes on working.
TEST_F(FormulaKeys, UpgradeOutsideAndExceptionsWhileTyping)
{
    const QString before = shown();
    choose("upgradePart:");
    choose("downgradePart:");
    EXPECT_EQ(shown(), before);

    RaisingView raising;
    view->setDelegate(&raising);
    view->setSelectedRange({0, 0});
    {
        ui::testing::AlertScript script;
        script.expect(core::InstallPaths::processName(), QStringLiteral("50% of %@ failed: %d"),
                      ui::AlertDefaultReturn);
        type(QStringLiteral("q"));
    }
    raising.raise = false;
    type(QStringLiteral("q"));
    view->setDelegate(controller.get());
    EXPECT_EQ(shown(), QStringLiteral("q") + before);
}

// The edited mark: a re-layout without a change of size leaves a clean window clean; a change
// of size, and leaving any formula, mark it.
TEST_F(FormulaKeys, RelayoutMarksTheWindowOnlyForChanges)
{
    window->setDocumentEdited(false);
    tessaline::FormulaCarrier *carrier = formula();
    ASSERT_TRUE(carrier);
    view->relayoutFormula(carrier);
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_EQ(controller->marks, 1);
    view->relayoutFormulaEdited(carrier, true);
    EXPECT_TRUE(window->isDocumentEdited());

    window->setDocumentEdited(false);
    view->setSelectedRange({formulaAt(), 0});
    key(Qt::Key_Right);
    ASSERT_TRUE(view->currentFormula());
    key(Qt::Key_Left); // leaves it unchanged
    EXPECT_FALSE(view->currentFormula());
    EXPECT_TRUE(window->isDocumentEdited());

    window->setDocumentEdited(false);
    view->setSelectedRange({formulaAt(), 0});
    key(Qt::Key_Right);
    type(QStringLiteral("+1234")); // grows
    EXPECT_TRUE(window->isDocumentEdited());

    // Drawn before its change notice comes, the formula still counts as grown: the line is
    // laid out with the new size.
    window->setDocumentEdited(false);
    ui::testing::typeText(window.get(), QStringLiteral("5"));
    static_cast<void>(ui::testing::picture(window.get()));
    ui::testing::drainRunLoop();
    EXPECT_TRUE(window->isDocumentEdited());
    EXPECT_NEAR(view->rectForCharacterRange({formulaAt(), 1}).size.width, formula()->size().width,
                0.5);
    view->leaveCurrentAttachment();
}
