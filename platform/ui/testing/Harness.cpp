/*
 * Runs the application offscreen and answers its modal runs from scripts. The observer that
 * startHarness registers passes a starting run's window to answerModal, which sorts it into alert,
 * file panel or other and takes the front entry of the innermost script of that kind. A script's
 * constructor puts itself into a process-wide slot and its destructor puts the outer script back,
 * so scripts have to end in the reverse order of their start. Whatever goes wrong on the way is
 * passed to reportFailure.
 */
#include "Harness.h"

#include "Input.h"
#include "WorkspaceRecorder.h"

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/SavePanel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/files/Workspace.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/system/Bundle.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

namespace ui::testing {

// Friend of the script classes, so the answering code can take from their private queues. The
// slots are function-local statics returned by reference: null while no script of the kind lives,
// and replaced by the scripts themselves.
struct HarnessAccess
{
    static AlertScript *&alerts()
    {
        static AlertScript *current = nullptr;
        return current;
    }
    static ModalScript *&modals()
    {
        static ModalScript *current = nullptr;
        return current;
    }
    static PanelScript *&panels()
    {
        static PanelScript *current = nullptr;
        return current;
    }
    static std::function<void(const QString &)> &reporter()
    {
        static std::function<void(const QString &)> report;
        return report;
    }
    static int &beeps()
    {
        static int count = 0;
        return count;
    }

    static void answerAlert(ui::AlertPanel *alert);
    static void answerPanel(ui::SavePanel *panel);
    static void answerModal(ui::Window *window);
};

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Ends the alert through real input, so the button's own code runs. When the answer has no button,
// the default one is clicked after the report, because an unanswered alert would keep its modal
// run going.
void press(ui::AlertPanel *alert, int answer)
{
    if (answer == EscapeAnswer) {
        typeKey(alert, Qt::Key_Escape);
        return;
    }
    if (QWidget *button = alert->buttonWidget(answer)) {
        clickWidget(button);
        return;
    }
    reportFailure(QStringLiteral("The alert %1 has no button for %2")
                      .arg(quoted(alert->message()))
                      .arg(answer));
    clickWidget(alert->buttonWidget(ui::AlertDefaultReturn));
}

} // namespace

// The record starts with the default answer, and only an exact match of title and message replaces
// it; so the failing branches all end in a press of the default button.
void HarnessAccess::answerAlert(ui::AlertPanel *alert)
{
    AlertRecord record{alert->alertTitle(), alert->message(), alert->buttonTitles(),
                       ui::AlertDefaultReturn};
    AlertScript *script = alerts();
    if (!script) {
        reportFailure(QStringLiteral("Unexpected alert %1: %2")
                          .arg(quoted(record.title), quoted(record.message)));
    } else if (script->_expected.empty()) {
        reportFailure(QStringLiteral("Unexpected alert %1: %2 (none was left to expect)")
                          .arg(quoted(record.title), quoted(record.message)));
    } else {
        const AlertScript::Expectation expected = script->_expected.front();
        // Taken off before the comparison, so a mismatch uses the expectation up: with A and B
        // expected and B shown first, A is gone and the next alert is compared with B.
        script->_expected.pop_front();
        if (expected.title == record.title && expected.message == record.message) {
            record.answer = expected.answer;
            if (!expected.snapshotName.isEmpty())
                snapshot(alert, expected.snapshotName);
        } else
            reportFailure(QStringLiteral("Expected the alert %1: %2, got %3: %4")
                              .arg(quoted(expected.title), quoted(expected.message),
                                   quoted(record.title), quoted(record.message)));
    }
    // Stored before the press, so the script already lists this alert when the button's code runs.
    if (script)
        script->_alerts.push_back(record);
    press(alert, record.answer);
}

void HarnessAccess::answerPanel(ui::SavePanel *panel)
{
    PanelScript *script = panels();
    if (!script || script->_answers.empty()) {
        reportFailure(QStringLiteral("Unexpected file panel %1").arg(quoted(panel->title())));
        panel->cancel();
        return;
    }
    const QStringList paths = script->_answers.front();
    script->_answers.pop_front();
    script->_answered.append(panel->title());
    // An empty list stands for Cancel; PanelScript::cancel queues just that, and choose with no
    // paths has the same effect.
    if (paths.isEmpty())
        panel->cancel();
    else
        panel->chooseFilenames(paths);
}

// Alerts and file panels are recognised first, so a ModalScript step is not spent on them. A run
// without a step is aborted after the report, which lets the caller waiting in it return.
void HarnessAccess::answerModal(ui::Window *window)
{
    if (auto *alert = dynamic_cast<ui::AlertPanel *>(window)) {
        answerAlert(alert);
        return;
    }
    if (auto *panel = dynamic_cast<ui::SavePanel *>(window)) {
        answerPanel(panel);
        return;
    }
    ModalScript *script = modals();
    if (!script || script->_steps.empty()) {
        reportFailure(QStringLiteral("Unexpected modal run of %1 %2")
                          .arg(window->className(), quoted(window->title())));
        ui::Application::sharedApplication()->abortModal();
        return;
    }
    // Moved out and popped before it is called: a step that starts another modal run then finds
    // the following step at the front, and the running function does not depend on the queue.
    ModalScript::Step step = std::move(script->_steps.front());
    script->_steps.pop_front();
    script->_answered.append(window->title());
    step(window);
}

void startHarness(int &argc, char **argv, std::function<void(const QString &)> report)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings (saved window frames among them) stay out of the user's own.
    if (!qEnvironmentVariableIsSet("QUILLARY_CONFIG_HOME")) {
        // Static, because the folder is deleted when its object is destroyed and the settings need
        // it until the process ends.
        static QTemporaryDir settings;
        qputenv("QUILLARY_CONFIG_HOME", QFile::encodeName(settings.path()));
    }
    // No platform theme: fonts, images and styles are the same on every machine.
    qputenv("QT_QPA_PLATFORMTHEME", "");
    // The environment has to be complete by now, since Qt picks its platform plugin and theme
    // while the application object is made.
    ui::Application::sharedApplicationWithArguments(argc, argv);
    core::Log::setProcessName(core::InstallPaths::processName());
    core::Bundle::registerFramework(QStringLiteral("UITestResources"));
    // Tests open nothing on the desktop.
    ui::Workspace::setOpener(&WorkspaceRecorder::shared());
    HarnessAccess::reporter() = std::move(report);
    ui::Application::setBeepHandler([] { ++HarnessAccess::beeps(); });
    ui::Application::setModalRunObserver(
        [](ui::Window *window) { HarnessAccess::answerModal(window); });
}

// Before startHarness has stored a reporter the function is empty, and the text goes to the log
// instead.
void reportFailure(const QString &text)
{
    if (auto &report = HarnessAccess::reporter())
        report(text);
    else
        core::Log::error(text);
}

int beepCount()
{
    return HarnessAccess::beeps();
}

// Events go first because handling them can schedule performs, and again at the end to deliver
// what the performs posted. The 30000 ms deadline bounds the wait when performs keep scheduling
// new ones that are due.
void drainRunLoop()
{
    core::RunLoop *loop = core::RunLoop::currentRunLoop();
    QCoreApplication::processEvents();
    loop->runUntil([loop] { return !loop->hasDuePerforms(); }, QDeadlineTimer(30000),
                   loop->currentMode());
    QCoreApplication::processEvents();
}

// Keeps the loop's present factor for the destructor. The new factor replaces it and is not
// multiplied with it: 0.5 inside a scale of 0.1 passes 0.5 to the loop.
DelayScale::DelayScale(double factor) : _previous(core::RunLoop::currentRunLoop()->delayScale())
{
    core::RunLoop::currentRunLoop()->setDelayScale(factor);
}

// Acts on the loop that is current now, so the object has to end on the thread that made it.
DelayScale::~DelayScale()
{
    core::RunLoop::currentRunLoop()->setDelayScale(_previous);
}

AlertScript::AlertScript() : _outer(HarnessAccess::alerts())
{
    HarnessAccess::alerts() = this;
}

AlertScript::~AlertScript()
{
    // The outer script is back in charge before the leftovers are reported, one failure for each.
    HarnessAccess::alerts() = _outer;
    for (const Expectation &e : _expected)
        reportFailure(QStringLiteral("The alert %1: %2 was not shown")
                          .arg(quoted(e.title), quoted(e.message)));
}

AlertScript &AlertScript::expect(const QString &title, const QString &message, int answer,
                                 const QString &snapshotName)
{
    _expected.push_back({title, message, answer, snapshotName});
    return *this;
}

ModalScript::ModalScript() : _outer(HarnessAccess::modals())
{
    HarnessAccess::modals() = this;
}

ModalScript::~ModalScript()
{
    HarnessAccess::modals() = _outer;
    // Steps carry no title, so one failure gives just their number.
    if (!_steps.empty())
        reportFailure(QStringLiteral("%1 modal steps did not run").arg(_steps.size()));
}

ModalScript &ModalScript::then(Step step)
{
    _steps.push_back(std::move(step));
    return *this;
}

PanelScript::PanelScript() : _outer(HarnessAccess::panels())
{
    HarnessAccess::panels() = this;
}

PanelScript::~PanelScript()
{
    HarnessAccess::panels() = _outer;
    if (!_answers.empty())
        reportFailure(QStringLiteral("%1 file panels were not shown").arg(_answers.size()));
}

PanelScript &PanelScript::choose(const QStringList &paths)
{
    _answers.push_back(paths);
    return *this;
}

PanelScript &PanelScript::cancel()
{
    _answers.push_back({});
    return *this;
}

} // namespace ui::testing
