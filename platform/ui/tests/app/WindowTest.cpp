/*
 * Drives windows, palettes, drawers and the application through calls and through their Qt
 * widgets, and checks both the resulting state and the order of what was announced. Delegates and
 * notification observers append to one journal, so a test can compare the exact sequence across
 * several windows. Two tests start this same executable again with a filter for a single test,
 * because they need a second application or a real shutdown. Those child tests skip themselves
 * unless the parent has set an environment variable for them.
 */
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Drawer.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/events/Notification.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QFile>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// Shared by the recorders and by observers in the tests, so entries from different windows stand
// in the order they happened. It lives as long as the process; each use clears it first.
QStringList journal;

// A window delegate that writes what it is told into the journal under its name.
class WindowRecorder : public core::Object
{
    CORE_OBJECT(WindowRecorder)
public:
    explicit WindowRecorder(QString name = {}) : _name(std::move(name)) {}
    bool allowClose = true;
    // Runs inside windowWillClose:, after the entry is written. It may stay empty.
    std::function<void()> onWillClose;
    void note(const char *what) { journal << _name + QLatin1Char(' ') + QLatin1String(what); }

private:
    QString _name;
};

// A palette: never the main window.
class TestPalette : public Window
{
    CORE_OBJECT(TestPalette)
public:
    bool canBecomeMainWindow() const override { return false; }
};

} // namespace

CORE_DEFINE_CLASS(WindowRecorder, core::Object, "WindowTestRecorder")
{
    // The returned value is the answer to the window: false keeps it open. The methods are
    // registered under their selector names, not as overrides of a delegate interface.
    c.method("windowShouldClose:", [](WindowRecorder &r, const core::Id &) {
        r.note("shouldClose");
        return r.allowClose;
    });
    c.method("windowWillClose:", [](WindowRecorder &r, const core::Id &) {
        r.note("willClose");
        if (r.onWillClose)
            r.onWillClose();
    });
    c.method("windowDidBecomeKey:",
             [](WindowRecorder &r, const core::Id &) { r.note("becomeKey"); });
    c.method("windowDidResignKey:",
             [](WindowRecorder &r, const core::Id &) { r.note("resignKey"); });
    c.method("windowDidBecomeMain:",
             [](WindowRecorder &r, const core::Id &) { r.note("becomeMain"); });
    c.method("windowDidResignMain:",
             [](WindowRecorder &r, const core::Id &) { r.note("resignMain"); });
    // An action, not a delegate message: it shows which window's delegate an action sent without a
    // target ends up at.
    c.method("newBook:", [](WindowRecorder &r, const core::Id &) { r.note("newBook"); });
}

CORE_DEFINE_CLASS(TestPalette, Window, "WindowTestPalette") {}

TEST(Window, PerformCloseAsksTheDelegateAndCloseDoesNot)
{
    journal.clear();
    // The window is given a bare pointer, so this reference keeps the delegate alive. Being
    // declared before the window, it is also released after it.
    auto delegate = core::make<WindowRecorder>(QStringLiteral("w"));
    auto window = core::make<Window>();
    window->setDelegate(delegate.get());
    window->orderFront(nullptr);

    // A refusal must stop both ways of closing: each adds one "w shouldClose", neither gets as far
    // as willClose, and the window stays visible.
    delegate->allowClose = false;
    window->performClose(nullptr);
    window->widget()->close(); // the close button
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(journal,
              (QStringList{QStringLiteral("w shouldClose"), QStringLiteral("w shouldClose")}));

    // The window's shutdown, scheduled in windowWillClose:, runs after the current event.
    bool shutDown = false;
    delegate->onWillClose = [&] {
        core::RunLoop::currentRunLoop()->performAfterDelay(nullptr, 0.0, [&] { shutDown = true; });
    };
    journal.clear();
    delegate->allowClose = true;
    window->widget()->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(journal,
              (QStringList{QStringLiteral("w shouldClose"), QStringLiteral("w willClose")}));
    // A delay of 0.0 still waits for the run loop: the flag is false right after close() returns
    // and turns true only once the loop is drained.
    EXPECT_FALSE(shutDown);
    drainRunLoop();
    EXPECT_TRUE(shutDown);

    // close never asks.
    journal.clear();
    // The hook holds a reference to the local shutDown. Left in place, the close below would
    // schedule another block that could run after this test has returned.
    delegate->onWillClose = nullptr;
    // Set to refuse, so that a question from close() would both show in the journal and keep the
    // window open.
    delegate->allowClose = false;
    window->orderFront(nullptr);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(journal, QStringList{QStringLiteral("w willClose")});
}

// A palette window never becomes the main window, so the main window's menu actions keep
// their target while the palette is in front.
TEST(Window, APaletteNeverBecomesMain)
{
    journal.clear();
    auto documentDelegate = core::make<WindowRecorder>(QStringLiteral("document"));
    auto document = core::make<Window>();
    auto palette = core::make<TestPalette>();
    document->setDelegate(documentDelegate.get());
    // The palette is watched through its notifications.
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    // Only its address matters: it identifies the observer, so that one removeObserver call takes
    // off both registrations. That must happen before the variable goes out of scope.
    const int watcher = 0;
    center->addObserver(&watcher, WindowDidBecomeKeyNotification, palette.get(),
                        [](const auto &) { journal << QStringLiteral("palette becomeKey"); });
    center->addObserver(&watcher, WindowDidResignKeyNotification, palette.get(),
                        [](const auto &) { journal << QStringLiteral("palette resignKey"); });
    document->makeKeyAndOrderFront(nullptr);
    palette->makeKeyAndOrderFront(nullptr);
    // The document resigns key before the palette becomes key, and there is no "document
    // resignMain" entry because the palette does not take over the main role.
    EXPECT_EQ(
        journal,
        (QStringList{QStringLiteral("document becomeKey"), QStringLiteral("document becomeMain"),
                     QStringLiteral("document resignKey"), QStringLiteral("palette becomeKey")}));
    Application *app = Application::sharedApplication();
    EXPECT_EQ(app->keyWindow(), palette.get());
    EXPECT_EQ(app->mainWindow(), document.get());
    EXPECT_TRUE(document->isMainWindow());
    journal.clear();
    // With a null target the receiver is searched for. The key palette has no delegate to answer,
    // so the action reaches the main window's delegate.
    EXPECT_TRUE(app->sendActionToFrom(core::Selector("newBook:"), nullptr, nullptr));
    EXPECT_EQ(journal, QStringList{QStringLiteral("document newBook")});
    // A panel is no main window either; ordering the key window out gives the key back.
    journal.clear();
    // Only the key role changes hands here. No becomeMain is expected, as the document was main
    // all along.
    palette->orderOut(nullptr);
    EXPECT_EQ(app->keyWindow(), document.get());
    EXPECT_EQ(journal, (QStringList{QStringLiteral("palette resignKey"),
                                    QStringLiteral("document becomeKey")}));
    document->orderOut(nullptr);
    center->removeObserver(&watcher);
}

// Frames use the platform's orientation: a window placed 60 lower by frame arithmetic
// (y minus 60) stands 60 pixels lower on the screen.
TEST(Window, FramesUseThePlatformsOrientation)
{
    auto left = core::make<Window>(core::Rect(100, 400, 200, 100), StandardWindowMask);
    auto right = core::make<Window>(core::Rect(300, 400, 200, 100), StandardWindowMask);
    auto next = core::make<Window>(core::Rect(0, 0, 200, 100), StandardWindowMask);
    for (const auto &w : {left, right, next})
        w->orderFront(nullptr);
    // Starting from the right window's origin (300, 400), the new origin is (380, 340).
    core::Point origin = right->frame().origin;
    origin.x += 80;
    origin.y -= 60;
    next->setFrameOrigin(origin);
    EXPECT_EQ(next->frame(), core::Rect(380, 340, 200, 100));
    // Qt counts y downwards from the top of the screen, so an origin 60 less gives a widget y 60
    // more. The two windows are equally high; with different heights the difference would not be
    // exactly 60.
    EXPECT_EQ(next->widget()->geometry().y() - right->widget()->geometry().y(), 60);
    EXPECT_EQ(next->widget()->geometry().x() - right->widget()->geometry().x(), 80);
    // The content view fills the window.
    EXPECT_EQ(next->contentView()->frame(), core::Rect(0, 0, 200, 100));
    // The lower left corner stays put, so the extra height of 20 goes upwards: the top edge moves
    // from 440 to 460.
    next->setContentSize({250, 120});
    EXPECT_EQ(next->contentView()->frame(), core::Rect(0, 0, 250, 120));
    EXPECT_EQ(next->frame().origin, core::Point(380, 340));
    for (const auto &w : {left, right, next})
        w->orderOut(nullptr);
}

namespace {
// Holds the path of the file the child writes its frame to; its being set is also what tells the
// child test to run.
const char *ChildResult = "QUILLARY_UI_TEST_CHILD_RESULT";
const QString FrameName = QStringLiteral("DatabasesTableView");
} // namespace

// A window named "DatabasesTableView", moved and closed, comes back at the moved frame in a
// new application reading the same settings file.
TEST(Window, AFrameNameBringsTheWindowBackWhereItWas)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    // The child inherits this variable and so reads the same settings. The temporary directory is
    // deleted with its object, which therefore has to outlive the child.
    qputenv("QUILLARY_CONFIG_HOME", QFile::encodeName(settings.path()));
    const core::Rect moved(150, 250, 300, 120);
    {
        // The name is set before the move, so the new frame is the one kept under it. The block
        // releases the window before the child starts.
        auto window = core::make<Window>();
        window->setFrameAutosaveName(FrameName);
        window->orderFront(nullptr);
        window->setFrame(moved);
        window->close();
    }
    const QString result = settings.filePath(QStringLiteral("frame.txt"));
    qputenv(ChildResult, QFile::encodeName(result));
    auto child = core::Task::launchedTaskWithLaunchPathArguments(
        core::InstallPaths::executablePath(),
        {QStringLiteral("--gtest_filter=Window.ChildReportsItsSavedFrame")});
    child->waitUntilExit();
    // Without this the child test would also run in this process instead of being skipped.
    qunsetenv(ChildResult);
    // A skipped test also exits with 0, so the status alone proves little; the file's content
    // shows that the child really ran.
    EXPECT_EQ(child->terminationStatus(), 0);
    QFile file(result);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), moved.toString());
}

// The second application of the test above (skipped when run on its own).
TEST(Window, ChildReportsItsSavedFrame)
{
    const QString result = qEnvironmentVariable(ChildResult);
    if (result.isEmpty())
        GTEST_SKIP() << "runs as the child of AFrameNameBringsTheWindowBackWhereItWas";
    // Setting the name is enough to bring the saved frame back; the window need not be shown.
    auto window = core::make<Window>();
    window->setFrameAutosaveName(FrameName);
    QFile file(result);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(window->frame().toString().toUtf8());
}

namespace {
const char *OutliveChild = "QUILLARY_UI_TEST_OUTLIVE_CHILD";
} // namespace

// A closed window holding a scroll view and a table outlives the application: its last
// reference going after the application has shut down frees it quietly.
TEST(Window, AClosedWindowOutlivesTheApplication)
{
    qputenv(OutliveChild, "1");
    auto child = core::Task::launchedTaskWithLaunchPathArguments(
        core::InstallPaths::executablePath(),
        {QStringLiteral("--gtest_filter=Window.ChildDropsAWindowAfterShutDown")});
    child->waitUntilExit();
    qunsetenv(OutliveChild);
    // A crash would end the child by a signal, so the reason is checked besides the status.
    EXPECT_EQ(child->terminationReason(), core::Task::TerminationReason::Exit);
    EXPECT_EQ(child->terminationStatus(), 0);
}

// The program of the test above (skipped when run on its own).
TEST(Window, ChildDropsAWindowAfterShutDown)
{
    if (qEnvironmentVariableIsEmpty(OutliveChild))
        GTEST_SKIP() << "runs as the child of AClosedWindowOutlivesTheApplication";
    auto window = core::make<Window>(core::Rect(100, 100, 300, 200), StandardWindowMask);
    auto scroll = core::make<ScrollView>(core::Rect(0, 0, 150, 200));
    scroll->setHasVerticalScroller(true);
    scroll->setDocumentView(core::make<View>(core::Rect(0, 0, 150, 600)));
    auto table = core::make<TableView>(core::Rect(150, 0, 150, 200));
    table->addTableColumn(TableColumn::initWithIdentifier(core::str(QStringLiteral("name"))));
    window->contentView()->addSubview(scroll);
    window->contentView()->addSubview(table);
    window->makeKeyAndOrderFront(nullptr);
    window->close();
    // After these two lines the window is the only local reference left, so the views go with it.
    // Releasing it before shutDown would test nothing but an ordinary close.
    scroll = nullptr;
    table = nullptr;
    Application::shutDown();
    window = nullptr;
}

// An open drawer widens the Qt widget but leaves the window's own frame unchanged, so the two are
// compared separately. Closing the window closes its drawer too.
TEST(Window, ADrawerOpensBesideTheContentAndTheEditedMarkShows)
{
    auto window = core::make<Window>(core::Rect(200, 300, 200, 100), StandardWindowMask);
    window->orderFront(nullptr);
    auto drawer = core::make<Drawer>(core::Size{80, 100}, MinXEdge);
    auto pane = core::make<View>(core::Rect(0, 0, 80, 100));
    drawer->setContentView(pane);
    drawer->setParentWindow(window.get());
    const core::Rect frame = window->frame();
    const QRect closed = window->widget()->geometry();

    drawer->openOnEdge(MinXEdge);
    EXPECT_EQ(drawer->state(), DrawerOpenState);
    EXPECT_EQ(window->frame(), frame);
    // Only the left edge moves: a widget 200 wide at x 200 becomes 280 wide at x 120.
    EXPECT_EQ(window->widget()->geometry(), closed.adjusted(-80, 0, 0, 0));
    EXPECT_EQ(pane->window(), window.get());
    // The responder chain runs from the pane through the drawer to the parent window.
    EXPECT_EQ(pane->nextResponder(), drawer.get());
    EXPECT_EQ(drawer->nextResponder(), window.get());
    drawer->toggle(nullptr);
    EXPECT_EQ(drawer->state(), DrawerClosedState);
    EXPECT_EQ(window->widget()->geometry(), closed);
    // The edge given here wins over the one from construction: the widget now grows by 80 on the
    // right and its x stays.
    drawer->openOnEdge(MaxXEdge);
    EXPECT_EQ(window->widget()->geometry(), closed.adjusted(0, 0, 80, 0));
    EXPECT_EQ(window->frame(), frame);

    window->setTitle(QStringLiteral("Chapter"));
    window->setDocumentEdited(true);
    EXPECT_TRUE(window->widget()->isWindowModified());
    EXPECT_TRUE(window->isDocumentEdited());
    window->setDocumentEdited(false);
    EXPECT_FALSE(window->widget()->isWindowModified());
    window->close();
    EXPECT_EQ(drawer->state(), DrawerClosedState);
}

// The find panel takes the find string when the application becomes active: that is
// announced. (The offscreen platform never deactivates the application, so its resigning
// cannot be shown here.)
TEST(Window, ActivationIsAnnounced)
{
    Application *app = Application::sharedApplication();
    QStringList heard;
    const int watcher = 0;
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    // Both names are observed so that an unexpected resigning would show up in the list, which
    // must hold exactly one entry at the end.
    for (const QString &name :
         {ApplicationDidBecomeActiveNotification, ApplicationWillResignActiveNotification})
        center->addObserver(&watcher, name, app, [&heard](const core::Ref<core::Notification> &n) {
            heard << n->name();
        });
    auto window = core::make<Window>();
    window->makeKeyAndOrderFront(nullptr);
    app->activateIgnoringOtherApps(true);
    // Activation may arrive only through the event loop. The wait ends as soon as it does, or
    // fails after 30 seconds.
    EXPECT_TRUE(core::RunLoop::currentRunLoop()->runUntil([&] { return app->isActive(); },
                                                          QDeadlineTimer(30000)));
    window->orderOut(nullptr);
    EXPECT_EQ(heard, QStringList{ApplicationDidBecomeActiveNotification});
    center->removeObserver(&watcher);
}
