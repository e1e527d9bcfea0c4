// Quitting: the plain windows are closed when none has unsaved changes; otherwise the user
// is asked, after the settings were written.
#include <app/application/AppStrings.h>
#include <app/application/Controller.h>
#include <app/windows/PaletteWindow.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A window's delegate that would ask before closing, and counts the questions.
class AskingDelegate : public core::Object
{
    CORE_OBJECT(AskingDelegate)
public:
    // Stays at 0 as long as windows are closed without consulting their delegate.
    int asked = 0;
};
CORE_DEFINE_CLASS(AskingDelegate, core::Object, "QuillaryTestAskingDelegate")
{
    // Answers no, so a quit that went through the ordinary close question would both raise the
    // counter and leave the window open.
    c.method("windowShouldClose:", [](AskingDelegate &o, const core::Id &) {
        ++o.asked;
        return false;
    });
}

// A field's delegate that marks its window edited when the typing is written back, as a
// bound field does.
class BoundFieldDelegate : public core::Object
{
    CORE_OBJECT(BoundFieldDelegate)
public:
    ui::Window *window = nullptr; // not owned: the test holds it
};
CORE_DEFINE_CLASS(BoundFieldDelegate, core::Object, "QuillaryTestBoundFieldDelegate")
{
    // The window must be set before editing can end, because it is used here without a check.
    c.method("controlTextDidEndEditing:",
             [](BoundFieldDelegate &o, const core::Id &) { o.window->setDocumentEdited(true); });
}

// The application with a delegate of its own and the windows of a test; hidden again after.
struct Quitting
{
    // The fixture holds the controller, the delegate and the windows for the whole test, since the
    // application and the windows are given plain pointers to them.
    core::Ref<quillary::Controller> controller = core::make<quillary::Controller>();
    std::vector<core::Ref<ui::Window>> windows;
    core::Ref<AskingDelegate> asking = core::make<AskingDelegate>();
    // Raised by the notification that announces termination, which lets a test observe quitting
    // while its own process goes on.
    int terminations = 0;

    Quitting()
    {
        // Nothing else on screen.
        const core::Ref<core::Array> open = ui::Application::sharedApplication()->windows();
        // Windows left by earlier tests would otherwise take part in the decision whether to ask,
        // and could be edited themselves.
        for (const core::Id &item : *open)
            core::cast<ui::Window>(item)->orderOut(nullptr);
        ui::Application::sharedApplication()->setDelegate(controller.get());
        // The observer is registered under the address of this object and its block captures the
        // same address. It must therefore be removed before the object goes away.
        core::NotificationCenter::defaultCenter()->addObserver(
            this, ui::ApplicationWillTerminateNotification, nullptr,
            [this](const core::Ref<core::Notification> &) { ++terminations; });
        // A marker that settingsWritten() can look for in the file, to tell whether the settings
        // reached the disk.
        core::UserDefaults::standardUserDefaults()->setObjectForKey(
            core::str(QStringLiteral("written")), QStringLiteral("quitTestMarker"));
    }
    ~Quitting()
    {
        core::NotificationCenter::defaultCenter()->removeObserver(this);
        // The application lets go of the delegate before the controller member is released.
        ui::Application::sharedApplication()->setDelegate(nullptr);
        for (const auto &window : windows)
            window->orderOut(nullptr);
        // Removing the file keeps a marker written in one case from satisfying the check in the
        // next, as the fixture is built anew for each case.
        QFile::remove(core::UserDefaults::standardUserDefaults()->filePath());
    }
    // A copy would not be registered as an observer, and its destructor would take down the shared
    // set-up a second time.
    Quitting(const Quitting &) = delete;
    Quitting &operator=(const Quitting &) = delete;

    ui::Window *add(core::Ref<ui::Window> window)
    {
        // The offset uses the count before the window is added, so three windows stand at x = 100,
        // 140 and 180.
        window->setFrameOrigin({100.0 + 40 * double(windows.size()), 400});
        // Each added window becomes the key window in turn, so the last one added is key when the
        // test begins.
        window->makeKeyAndOrderFront(nullptr);
        window->setDelegate(asking.get());
        windows.push_back(window);
        return window.get();
    }
    ui::Window *addPlain()
    {
        return add(core::make<ui::Window>(core::Rect(0, 0, 240, 120), ui::StandardWindowMask));
    }
    [[nodiscard]] bool settingsWritten() const
    {
        // Reads the file itself and not the settings object, which would return the marker from
        // memory even if nothing had been written. A missing file counts as not written.
        QFile file(core::UserDefaults::standardUserDefaults()->filePath());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("quitTestMarker");
    }
};

} // namespace

TEST(Quit, OneEditedWindowAmongThree)
{
    struct Case
    {
        int answer;
        bool terminates;
        // One entry per window in the order of adding, with the edited one at index 1. After
        // Discard the first two are gone, while the last one added is still visible although the
        // application terminates.
        std::vector<bool> visibleAfter;
    };
    const Case cases[] = {
        {ui::AlertDefaultReturn, false, {true, true, true}},    // ReviewUnsaved
        {ui::AlertAlternateReturn, true, {false, false, true}}, // Discard
        {ui::AlertOtherReturn, false, {true, true, true}},      // Cancel
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // A new fixture for each answer starts the termination count, the windows and the settings
        // file afresh.
        Quitting quitting;
        quitting.addPlain();
        ui::Window *edited = quitting.addPlain();
        quitting.addPlain();
        edited->setDocumentEdited(true);
        {
            ui::testing::AlertScript alerts;
            alerts.expect(core::InstallPaths::processName(),
                          quillary::localizedString(QStringLiteral("UnsavedDocuments")), c.answer,
                          c.answer == ui::AlertDefaultReturn ? QStringLiteral("quillary_quit_alert")
                                                             : QString());
            ui::Application::sharedApplication()->terminate(nullptr);
            // Stops the test if no alert came up, because the next check reads the first element.
            ASSERT_EQ(alerts.alerts().size(), 1u);
            EXPECT_EQ(alerts.alerts()[0].buttons,
                      (QStringList{quillary::localizedString(QStringLiteral("ReviewUnsaved")),
                                   quillary::localizedString(QStringLiteral("Discard")),
                                   quillary::localizedString(QStringLiteral("Cancel"))}));
        }
        // Holds for Cancel as well: the settings are saved even when the quit is called off.
        EXPECT_TRUE(quitting.settingsWritten());
        EXPECT_EQ(quitting.terminations, c.terminates ? 1 : 0);
        for (size_t i = 0; i < quitting.windows.size(); ++i)
            EXPECT_EQ(quitting.windows[i]->isVisible(), c.visibleAfter[i]) << i;
        // Even the windows that Discard closes are closed without their delegate being asked.
        EXPECT_EQ(quitting.asking->asked, 0);
        if (c.answer == ui::AlertDefaultReturn) {
            // The third window was key before the question, so reviewing has to bring the edited
            // one to the front.
            EXPECT_TRUE(edited->isKeyWindow());
        }
        // No answer clears the mark: discarding hides the window but does not turn it into a saved
        // one.
        EXPECT_TRUE(edited->isDocumentEdited());
    }
}

TEST(Quit, PanelsAndPalettesAloneTerminateWithoutQuestion)
{
    Quitting quitting;
    ui::Window *panel =
        quitting.add(core::make<ui::Panel>(core::Rect(0, 0, 200, 100), ui::TitledWindowMask));
    ui::Window *palette = quitting.add(
        core::make<quillary::PaletteWindow>(core::Rect(0, 0, 200, 100), ui::TitledWindowMask));
    // Both are marked edited on purpose, so that it is their kind and not a clean state that keeps
    // the question away.
    panel->setDocumentEdited(true);
    palette->setDocumentEdited(true);
    // An empty script: no alert is expected, and none has an answer.
    ui::testing::AlertScript none;
    ui::Application::sharedApplication()->terminate(nullptr);
    EXPECT_EQ(quitting.terminations, 1);
}

// Typing still in a field counts: it is written back before the question.
TEST(Quit, TypingInProgressIsAskedFor)
{
    Quitting quitting;
    ui::Window *window = quitting.addPlain();
    auto field = core::make<ui::TextField>(core::Rect(20, 40, 200, 24));
    auto bound = core::make<BoundFieldDelegate>();
    // The delegate gets its window before it is attached to the field, so no end of editing can
    // reach it without one.
    bound->window = window;
    field->setDelegate(bound.get());
    window->contentView()->addSubview(field);
    window->makeFirstResponder(field.get());
    ui::testing::typeText(window, QStringLiteral("Title"));
    // The characters are still in the field's editing session at this point, so the window does
    // not yet look edited. A quit that checked only this mark would lose the typing.
    EXPECT_FALSE(window->isDocumentEdited());
    ui::testing::AlertScript alerts;
    alerts.expect(core::InstallPaths::processName(),
                  quillary::localizedString(QStringLiteral("UnsavedDocuments")),
                  ui::AlertOtherReturn);
    ui::Application::sharedApplication()->terminate(nullptr);
    EXPECT_EQ(quitting.terminations, 0);
    // The mark can only come from the field's delegate, which shows that terminating ended the
    // editing first and looked for unsaved changes afterwards. Cancel then kept the application
    // running.
    EXPECT_TRUE(window->isDocumentEdited());
}
