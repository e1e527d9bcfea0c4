#include "RowTesting.h"

#include <formula/chooser/SelectFunctionController.h>
#include <formula/chooser/SelectFunctionPanel.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/graphics/TestFontScope.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <QPushButton>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

namespace {

// The real chooser in place of any double.
class ChooserPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { previous = SelectFunctionController::setController(real); }
    void TearDown() override
    {
        SelectFunctionController::setController(previous);
        postPendingNotices();
    }

    QWidget *button(ui::Window *window, const char *name)
    {
        return window->widget()->findChild<QWidget *>(QString::fromLatin1(name));
    }

    core::Ref<SelectFunctionController> real = core::make<SelectFunctionController>();
    core::Ref<SelectFunctionController> previous;
};

core::Ref<core::Array> sinAndArcsin()
{
    return core::Array::with(
        {core::str(QStringLiteral("sin")), core::str(QStringLiteral("arcsin"))});
}

} // namespace

// Keys and clicks in the offscreen panel: d a down arrow, u an up arrow, n no row
// selected; then the accepting button (a), the cancelling one (c) or Escape-less closing.
TEST_F(ChooserPanelTest, ArrowsButtonsAndAnswers)
{
    struct Case
    {
        const char *keys;
        char end; // a: accept, c: cancel
        std::optional<QString> answer;
        int beeps;
        long selectedAtEnd;
    } cases[] = {
        {"", 'a', QStringLiteral("sin"), 0, 0},
        {"d", 'a', QStringLiteral("arcsin"), 0, 1},
        {"dd", 'a', QStringLiteral("arcsin"), 1, 1}, // the last row beeps and stays
        {"u", 'a', QStringLiteral("sin"), 1, 0},     // so does the first
        {"du", 'a', QStringLiteral("sin"), 0, 0},
        {"d", 'c', std::nullopt, 0, 1},
        {"n", 'a', std::nullopt, 0, -1},
        {"n", 'c', std::nullopt, 0, -1},
    };
    for (const Case &c : cases) {
        int beepsDuring = 0;
        long selected = -2;
        ui::testing::ModalScript script;
        script.then([&](ui::Window *window) {
            EXPECT_TRUE(dynamic_cast<SelectFunctionPanel *>(window));
            const int before = ui::testing::beepCount();
            for (const char *k = c.keys; *k; ++k) {
                if (*k == 'n')
                    real->tableView()->deselectAll(nullptr);
                else
                    ui::testing::typeKey(window, *k == 'd' ? Qt::Key_Down : Qt::Key_Up);
            }
            beepsDuring = ui::testing::beepCount() - before;
            selected = real->tableView()->selectedRow();
            ui::testing::clickWidget(button(window, c.end == 'a' ? "okButton" : "cancelButton"));
        });
        EXPECT_EQ(real->runWithFunctions(sinAndArcsin()), c.answer) << c.keys << c.end;
        EXPECT_EQ(beepsDuring, c.beeps) << c.keys << c.end;
        EXPECT_EQ(selected, c.selectedAtEnd) << c.keys << c.end;
        EXPECT_FALSE(real->panel()->isVisible());
    }
}

// The keystroke that opens the chooser is answered after the run; the row's change notice
// comes only then, since the run loop keeps its default-mode performs during the run.
TEST_F(ChooserPanelTest, TheRowsNoticeIsPostedAfterTheRun)
{
    ui::TestFontScope testFaces;
    const auto row = activeRow();
    typeText(*row, "arcsi");
    postPendingNotices();
    Notices notices(row.get());
    size_t noticesDuring = 99;
    ui::testing::ModalScript script;
    script.then([&](ui::Window *window) {
        ui::testing::drainRunLoop();
        noticesDuring = notices.count();
        ui::testing::snapshot(window, QStringLiteral("tessaline-formula-chooser"));
        ui::testing::typeKey(window, Qt::Key_Down);
        ui::testing::clickWidget(button(window, "okButton"));
    });
    EXPECT_TRUE(row->handleStroke(stroke(u'n')));
    EXPECT_EQ(noticesDuring, 0u);
    EXPECT_EQ(shapeOfChildren(*row), "arcsin()");
    postPendingNotices();
    EXPECT_GT(notices.count(), 0u);
}
