#include "TestPanel.h"

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/RunLoop.h>

#include <QDeadlineTimer>
#include <QLineEdit>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

Application *app()
{
    return Application::sharedApplication();
}

// Lets the loop run in the mode it is in until the time has passed.
void runModalFor(int milliseconds)
{
    core::RunLoop::currentRunLoop()->runUntil([] { return false; }, QDeadlineTimer(milliseconds),
                                              core::RunLoop::currentRunLoop()->currentMode());
}

} // namespace

// The shutdowns and 1.0 s performs of the system must not run under a prompt: a 0.0 s and
// a 1.0 s perform scheduled before a modal run wait until it ends, also when an alert runs
// inside it.
class ModalRunPerforms : public ::testing::TestWithParam<bool>
{
};

TEST_P(ModalRunPerforms, WaitUntilTheRunEnds)
{
    const bool nestedAlert = GetParam();
    DelayScale fast(0.02); // 1.0 s is 20 ms
    std::vector<QString> ran;
    core::RunLoop *loop = core::RunLoop::currentRunLoop();
    loop->performAfterDelay(nullptr, 1.0, [&] { ran.push_back(QStringLiteral("late")); });
    loop->performAfterDelay(nullptr, 0.0, [&] { ran.push_back(QStringLiteral("soon")); });

    auto panel = core::make<Panel>();
    std::vector<QString> ranInside;
    ModalScript script;
    AlertScript alerts;
    if (nestedAlert)
        alerts.expect(QStringLiteral("Question"), QStringLiteral("Go on?"), AlertDefaultReturn);
    script.then([&](Window *window) {
        EXPECT_EQ(window, panel.get());
        EXPECT_EQ(app()->modalWindow(), panel.get());
        runModalFor(60);
        if (nestedAlert) {
            EXPECT_EQ(runAlertPanel(QStringLiteral("Question"), QStringLiteral("Go on?"), QString(),
                                    QString(), QString()),
                      AlertDefaultReturn);
            runModalFor(10);
        }
        ranInside = ran;
        app()->stopModal();
    });
    EXPECT_EQ(app()->runModalForWindow(panel.get()), RunStoppedResponse);
    EXPECT_TRUE(ranInside.empty());
    EXPECT_EQ(app()->modalWindow(), nullptr);
    ASSERT_TRUE(loop->runUntil([&] { return ran.size() == 2; }, QDeadlineTimer(30000)));
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("soon"), QStringLiteral("late")}));
}

INSTANTIATE_TEST_SUITE_P(AlsoWithAnAlert, ModalRunPerforms, ::testing::Bool());

TEST(ModalRun, AnswersTheCodeItWasEndedWith)
{
    struct Case
    {
        std::function<void()> end;
        int code;
    };
    const Case cases[] = {
        {[] { app()->stopModal(); }, RunStoppedResponse},
        {[] { app()->abortModal(); }, RunAbortedResponse},
        {[] { app()->stopModalWithCode(7); }, 7},
    };
    for (const Case &c : cases) {
        auto panel = core::make<Panel>();
        ModalScript script;
        script.then([&](Window *) { c.end(); });
        EXPECT_EQ(app()->runModalForWindow(panel.get()), c.code);
        EXPECT_TRUE(panel->isKeyWindow()) << "the run made the panel key";
        panel->orderOut(nullptr);
    }
    // A missing panel (an interface file that gave none) runs nothing.
    ModalScript none;
    EXPECT_EQ(app()->runModalForWindow(nullptr), RunAbortedResponse);
    // A run that no script answers fails the test and ends at once.
    auto unscripted = core::make<Panel>();
    unscripted->setTitle(QStringLiteral("Login"));
    int code = 0;
    EXPECT_NONFATAL_FAILURE(code = app()->runModalForWindow(unscripted.get()),
                            "Unexpected modal run of Panel \"Login\"");
    EXPECT_EQ(code, RunAbortedResponse);
}

TEST(ModalRun, RunsNestAndEndInnermostFirst)
{
    auto outer = core::make<Panel>();
    auto inner = core::make<Panel>();
    int innerCode = 0;
    ModalScript script;
    script.then([&](Window *) { innerCode = app()->runModalForWindow(inner.get()); })
        .then([&](Window *window) {
            EXPECT_EQ(window, inner.get());
            app()->abortModal();
        });
    // The outer run goes on after the inner one: end it from a modal-mode perform.
    core::RunLoop::currentRunLoop()->performAfterDelay(nullptr, 0.0, [] { app()->stopModal(); },
                                                       {core::ModalPanelRunLoopMode});
    EXPECT_EQ(app()->runModalForWindow(outer.get()), RunStoppedResponse);
    EXPECT_EQ(innerCode, RunAbortedResponse);
}

// An escape panel ends its run on Escape (aborted) and Return (stopped); a typed letter
// reaches the focused text field.
TEST(ModalRun, EscapePanelKeys)
{
    auto owner = core::make<TestPanelOwner>();
    ASSERT_TRUE(loadNibNamed(QStringLiteral("TestPanel"), owner.get()));
    QLineEdit *field = owner->lineEdit();
    ASSERT_NE(field, nullptr);
    struct Case
    {
        int key;
        QString text;
        int code;
    };
    const Case cases[] = {{Qt::Key_Escape, QStringLiteral("\x1b"), RunAbortedResponse},
                          {Qt::Key_Return, QStringLiteral("\r"), RunStoppedResponse}};
    for (const Case &c : cases) {
        field->clear();
        ModalScript script;
        script.then([&](Window *window) {
            window->makeFirstResponder(owner->nameField.get());
            typeText(window, QStringLiteral("ab"));
            EXPECT_EQ(field->text(), QStringLiteral("ab"));
            typeKey(window, c.key, 0, c.text);
        });
        EXPECT_EQ(app()->runModalForWindow(owner->panel.get()), c.code);
        EXPECT_FALSE(owner->panel->isVisible());
        // Ending the edit left the window as its own first responder.
        EXPECT_EQ(owner->panel->firstResponder(), owner->panel.get());
    }
}
