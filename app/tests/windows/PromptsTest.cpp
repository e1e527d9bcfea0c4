// The shared prompts and panel classes: the name prompt, the zoom chooser, the citation-form
// chooser, the keyboard of escape panels and palettes that never become main.
#include <app/windows/GetObjectNameController.h>
#include <app/windows/PaletteWindow.h>
#include <app/windows/ScaleController.h>
#include <app/windows/SelectCitationFormController.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sends Return together with its carriage-return character and no modifier keys, so a panel can
// react to the key code or to the typed character.
void pressReturn(ui::Window *panel)
{
    ui::testing::typeKey(panel, Qt::Key_Return, 0, QStringLiteral("\r"));
}

void pressEscape(ui::Window *panel)
{
    ui::testing::typeKey(panel, Qt::Key_Escape, 0, QStringLiteral("\x1b"));
}

// Clicks the panel's button of that title ("OK", "Cancel"); ends the run when it has none.
void clickButton(ui::Window *panel, const QString &title)
{
    // Looks through the Qt widgets below the panel and takes the first button whose title matches
    // exactly. It returns right after the click, since that click may end the modal run and change
    // the panel under the loop.
    for (QAbstractButton *button : panel->widget()->findChildren<QAbstractButton *>())
        if (button->text() == title) {
            ui::testing::clickWidget(button);
            return;
        }
    // ADD_FAILURE records the failure but does not leave the function. The modal run therefore has
    // to be aborted by hand, or the test would wait in it without end.
    ADD_FAILURE() << "no button " << title.toStdString();
    ui::Application::sharedApplication()->abortModal();
}

// Keeps nil apart from an empty string: a null reference becomes nullopt, while "" becomes an
// optional that holds an empty QString. Comparing plain strings would let a cancelled prompt pass
// for a confirmed empty name.
std::optional<QString> text(const core::Ref<core::String> &answer)
{
    if (!answer)
        return std::nullopt;
    return core::textOf(answer);
}

} // namespace

TEST(GetObjectNameController, AnswersTheTypedNameOrNil)
{
    // One controller serves all the cases below, so whatever a run leaves in its field or panel is
    // met by the next run.
    quillary::GetObjectNameController *prompt = quillary::GetObjectNameController::controller();
    ASSERT_TRUE(prompt->panel());
    struct Case
    {
        const char *typed;
        bool confirm;
        bool byButton;
        std::optional<QString> answer;
    };
    // The four cases pair each outcome with each way to reach it: Return, the OK button, Escape
    // and the Cancel button. An empty name confirmed with OK is an answer; "Dropped" is typed and
    // then must not come back.
    const Case cases[] = {
        {"Chapter One", true, false, QStringLiteral("Chapter One")},
        {"", true, true, QString()},
        {"Dropped", false, false, std::nullopt},
        {"Dropped", false, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ui::testing::ModalScript script;
        // The step is queued here but runs inside the modal run that runWithTitle starts below, so
        // the script must exist before that call. Its references to the case and the prompt stay
        // valid until the iteration ends.
        script.then([&](ui::Window *panel) {
            EXPECT_EQ(panel->title(), QStringLiteral("Name of the Book"));
            // From the second case on this shows that the text typed in the run before was
            // cleared, "Chapter One" first of all.
            EXPECT_EQ(prompt->nameField()->stringValue(), QString());
            ui::testing::typeText(panel, QString::fromUtf8(c.typed));
            // Holds for the "Chapter One" case alone, so the picture is taken once and with a name
            // in the field.
            if (c.confirm && !c.byButton)
                ui::testing::snapshot(panel, QStringLiteral("quillary_get_object_name"));
            if (c.byButton)
                clickButton(panel, c.confirm ? QStringLiteral("OK") : QStringLiteral("Cancel"));
            else if (c.confirm)
                pressReturn(panel);
            else
                pressEscape(panel);
        });
        EXPECT_EQ(text(prompt->runWithTitle(QStringLiteral("Name of the Book"))), c.answer);
        EXPECT_FALSE(prompt->panel()->isVisible());
    }
}

TEST(PaletteWindow, NeverBecomesMain)
{
    auto document = core::make<ui::Window>(core::Rect(100, 300, 300, 200), ui::StandardWindowMask);
    auto palette =
        core::make<quillary::PaletteWindow>(core::Rect(420, 300, 160, 200), ui::TitledWindowMask);
    // The order matters: the document window becomes key and main first, and the palette then
    // takes the key state from it. Had the palette come first, the check below could not show that
    // the main window stays where it was.
    document->makeKeyAndOrderFront(nullptr);
    palette->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(palette->isKeyWindow());
    EXPECT_FALSE(palette->isMainWindow());
    EXPECT_EQ(ui::Application::sharedApplication()->mainWindow(), document.get());
    palette->orderOut(nullptr);
    document->orderOut(nullptr);
}

TEST(ScaleController, ChoosesAZoomTitle)
{
    // The runs in this test share one chooser and its pop-up, and the second relies on the
    // selection that the first leaves behind. They cannot be reordered on their own.
    quillary::ScaleController *chooser = quillary::ScaleController::controller();
    ASSERT_TRUE(chooser->popup());
    EXPECT_EQ(chooser->popup()->numberOfItems(), 13);
    {
        ui::testing::ModalScript script;
        script.then([&](ui::Window *panel) {
            // The title is not simply the factor in percent: 1.5 selects the item "160%".
            EXPECT_EQ(chooser->popup()->titleOfSelectedItem(), QStringLiteral("160%"));
            ui::testing::snapshot(panel, QStringLiteral("quillary_scale"));
            clickButton(panel, QStringLiteral("OK"));
        });
        EXPECT_EQ(text(chooser->runWithScaleFactor(1.5)), QStringLiteral("160%"));
    }
    {
        // A factor off the ladder leaves the selection as it was.
        ui::testing::ModalScript script;
        // The factor 1.3 matches no item, so "160%" from the run before is still selected. The
        // step then picks "200%" itself, which shows that the answer is read from the pop-up and
        // not from the factor passed in.
        script.then([&](ui::Window *panel) {
            EXPECT_EQ(chooser->popup()->titleOfSelectedItem(), QStringLiteral("160%"));
            chooser->popup()->selectItemWithTitle(QStringLiteral("200%"));
            pressReturn(panel);
        });
        EXPECT_EQ(text(chooser->runWithScaleFactor(1.3)), QStringLiteral("200%"));
    }
    {
        ui::testing::ModalScript script;
        script.then([&](ui::Window *panel) { clickButton(panel, QStringLiteral("Cancel")); });
        EXPECT_EQ(text(chooser->runWithScaleFactor(1.0)), std::nullopt);
    }
    // Without its interface file the chooser runs nothing and answers nil.
    const QString name = quillary::ScaleController::interfaceName();
    // interfaceName() hands out a reference to a setting shared by the class, so the assignment
    // reaches each chooser made afterwards. The old name was copied before and is put back
    // straight after init, ahead of any check that could fail.
    quillary::ScaleController::interfaceName() = QStringLiteral("NoSuchInterface");
    auto missing = core::make<quillary::ScaleController>();
    missing->init();
    quillary::ScaleController::interfaceName() = name;
    ui::testing::ModalScript none;
    EXPECT_EQ(text(missing->runWithScaleFactor(1.5)), std::nullopt);
}

TEST(SelectCitationFormController, ArrowsReturnAndEscape)
{
    quillary::SelectCitationFormController *chooser =
        quillary::SelectCitationFormController::controller();
    ASSERT_TRUE(chooser->matrix());
    ASSERT_EQ(chooser->matrix()->numberOfRows(), 2);
    // Reads the selection anew at each call, so it can be used after a run has moved it.
    const auto selectedTag = [&] { return chooser->matrix()->selectedCell()->tag(); };
    struct Case
    {
        std::vector<int> keys; // Qt keys before the last one
        int last;              // Return or Escape
        std::optional<long> answer;
    };
    // The matrix has two rows with the tags 0 and 1, and the arrows stop at its ends: Up on the
    // first row stays at 0, and a second Down stays at 1 instead of wrapping round. Escape answers
    // nil even though Down has moved the selection.
    const Case cases[] = {
        {{}, Qt::Key_Return, 0},
        {{Qt::Key_Up}, Qt::Key_Return, 0},
        {{Qt::Key_Down}, Qt::Key_Return, 1},
        {{Qt::Key_Down, Qt::Key_Down}, Qt::Key_Return, 1},
        {{Qt::Key_Down, Qt::Key_Up}, Qt::Key_Return, 0},
        {{Qt::Key_Down}, Qt::Key_Escape, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        // The shared matrix keeps its selection between cases; the fourth, for example, ends on
        // tag 1. Each case has to start from the first row for its expected tag to hold.
        chooser->matrix()->selectCellWithTag(0);
        ui::testing::ModalScript script;
        script.then([&](ui::Window *panel) {
            EXPECT_EQ(panel->title(), QStringLiteral("Citation Form"));
            // The matrix takes the focus again before each key.
            panel->makeFirstResponder(nullptr);
            for (int key : c.keys)
                ui::testing::typeKey(panel, key);
            // Two cases answer 1, but just one of them does so with a single key, so the picture
            // is taken once.
            if (c.answer == 1 && c.keys.size() == 1)
                ui::testing::snapshot(panel, QStringLiteral("quillary_select_citation_form"));
            if (c.last == Qt::Key_Return)
                pressReturn(panel);
            else
                pressEscape(panel);
        });
        const core::Ref<core::Number> answer =
            chooser->runWithTitle(QStringLiteral("Citation Form"));
        // Tag 0 is a valid answer, so nil is turned into nullopt and not into a number.
        EXPECT_EQ(answer ? std::optional<long>(answer->longLongValue()) : std::nullopt, c.answer);
        if (c.answer) {
            // A confirmed answer must be the tag of the selected cell. After Escape there is no
            // answer to compare with, and the selection may have moved.
            EXPECT_EQ(selectedTag(), *c.answer);
        }
    }
}
