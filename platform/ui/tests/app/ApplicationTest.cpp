/*
 * Drives the shared application through launching, quitting and a modal run, and checks what
 * reaches its delegate and its views. The delegate's methods and a notification observer append to
 * one list, so a single comparison covers both which calls came and in what order. The application
 * and the notification center outlive a test, so the delegate and the observer are taken off again
 * at the end.
 */
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// At file scope because the method lambdas below capture nothing. The test clears it before each
// step whose calls it compares.
QStringList told;

class LaunchDelegate : public core::Object
{
    CORE_OBJECT(LaunchDelegate)
public:
    // Read at each quit, so the test can refuse the first one and allow the second with the same
    // delegate.
    int answer = TerminateCancel;
};

// Accepts the first mouse, so a click counts even if its window is not key. A count of zero during
// the modal run is then due to the run and not to the first-click rule.
class ClickedView : public View
{
    CORE_OBJECT(ClickedView)
public:
    using View::View;
    int presses = 0;
    bool acceptsFirstMouse(const core::Ref<Event> &) override { return true; }
    void mouseDown(const core::Ref<Event> &) override { ++presses; }
};

} // namespace

CORE_DEFINE_CLASS(LaunchDelegate, core::Object, "ApplicationTestLaunchDelegate")
{
    c.method("application:openFile:", [](LaunchDelegate &, const core::Id &, const QString &path) {
        told << QStringLiteral("open ") + path;
        // The comparison is case-sensitive, so "c.tex" is accepted and "c.TEX" refused; openFile
        // returns this result.
        return path.endsWith(QLatin1String(".tex"));
    });
    c.method("applicationDidFinishLaunching:",
             [](LaunchDelegate &, const core::Id &) { told << QStringLiteral("finished"); });
    c.method("applicationShouldTerminate:", [](LaunchDelegate &d, const core::Id &) {
        told << QStringLiteral("should terminate");
        return d.answer;
    });
}

CORE_DEFINE_CLASS(ClickedView, View, "ApplicationTestClickedView") {}

// The files of the command line are opened before launching finishes, as on the platform;
// quitting asks the delegate and goes on only on TerminateNow.
TEST(Application, LaunchingAndQuittingAskTheDelegate)
{
    Application *app = Application::sharedApplication();
    auto delegate = core::make<LaunchDelegate>();
    app->setDelegate(delegate.get());
    // Only the address matters, as the observer's identity. It lies on the stack, so the observer
    // must be removed before the test returns.
    const int watcher = 0;
    core::NotificationCenter::defaultCenter()->addObserver(
        &watcher, ApplicationWillTerminateNotification, app,
        [](const core::Ref<core::Notification> &) { told << QStringLiteral("will terminate"); });

    told.clear();
    // The delegate refuses a.qypkg, yet b.tex is still opened and launching still finishes.
    app->finishLaunching({QStringLiteral("/data/a.qypkg"), QStringLiteral("/data/b.tex")});
    EXPECT_EQ(told, (QStringList{QStringLiteral("open /data/a.qypkg"),
                                 QStringLiteral("open /data/b.tex"), QStringLiteral("finished")}));
    EXPECT_TRUE(app->openFile(QStringLiteral("c.tex")));
    EXPECT_FALSE(app->openFile(QStringLiteral("c.TEX")));

    told.clear();
    // The first quit goes through the selector with no target, the second calls terminate
    // directly; both ask the delegate.
    app->sendActionToFrom(core::Selector("terminate:"), nullptr, nullptr);
    EXPECT_EQ(told, QStringList{QStringLiteral("should terminate")});
    delegate->answer = TerminateNow;
    told.clear();
    app->terminate(nullptr);
    EXPECT_EQ(told,
              (QStringList{QStringLiteral("should terminate"), QStringLiteral("will terminate")}));
    core::NotificationCenter::defaultCenter()->removeObserver(&watcher);
    app->setDelegate(nullptr);
}

// While a modal run is open, input to other windows is refused.
TEST(Application, AModalRunRefusesInputToOtherWindows)
{
    auto window = core::make<Window>(core::Rect(50, 50, 200, 100), StandardWindowMask);
    auto view = core::make<ClickedView>(core::Rect(0, 0, 200, 100));
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront(nullptr);
    auto panel = core::make<Panel>(core::Rect(300, 300, 100, 50), TitledWindowMask);
    ModalScript script;
    // No count can be -1, so the check for 0 also fails if the scripted step never runs.
    int pressesDuringRun = -1;
    // Runs inside runModalForWindow, which returns RunStoppedResponse once this step calls
    // stopModal.
    script.then([&](Window *) {
        click(view.get(), {10, 10});
        pressesDuringRun = view->presses;
        Application::sharedApplication()->stopModal();
    });
    EXPECT_EQ(Application::sharedApplication()->runModalForWindow(panel.get()), RunStoppedResponse);
    EXPECT_EQ(pressesDuringRun, 0);
    panel->orderOut(nullptr);
    // The same click counts after the run, which shows that the earlier one was aimed correctly
    // and was held back by the run.
    click(view.get(), {10, 10});
    EXPECT_EQ(view->presses, 1);
    window->orderOut(nullptr);
}
