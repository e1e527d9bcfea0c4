/*
 * Plays the application's side of a job, so that a tool can be run and observed without a job
 * window. runJob opens a connection on a free port, makes a HarnessGate its root object and
 * launches the tool with the port number as its first argument. While runJob turns the run loop,
 * the tool's requests reach the gate, which hands out the job and collects transcript and counts.
 * Observers note the disconnect and the exit; the wait ends with these or at the time limit, and
 * the outcome is read from the gate and the task.
 */
#include "JobGate.h"

#include <tools/common/GateImage.h>

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/messaging/FBConnection.h>
#include <persistence/messaging/FBMessage.h>
#include <persistence/messaging/FBPort.h>
#include <persistence/messaging/ProcessGateImage.h>
#include <persistence/messaging/ProcessGateProtocol.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Image.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>

#include <csignal>

namespace jobgate {

// The gate of the harness: what the job window's ProcessGate answers, recorded as the
// window's log shows it.
class HarnessGate : public core::Object
{
    CORE_OBJECT(HarnessGate)
public:
    core::Id userInfo()
    {
        // Counted before a fault is raised, so a refused request still counts as having reached
        // the gate and still triggers the first-call hook.
        called();
        if (fault == Fault::RaiseOnUserInfo)
            core::Exception::raise(QStringLiteral("JobGateRefused"),
                                   QStringLiteral("The job window has no job to give"));
        if (fault == Fault::CloseAfterUserInfo && closeConnection) {
            // The application goes once this answer is out: the connection right after this
            // call, and a request that comes before that finds its client's socket closed.
            closing = true;
            // A delay of 0 still waits for the run loop. Calling closeConnection directly would
            // drop the connection inside the very request it is answering.
            core::RunLoop::currentRunLoop()->performAfterDelay(core::Id(this), 0, closeConnection);
        }
        return core::Id(job);
    }
    void printString(const core::Id &text)
    {
        called();
        if (gone())
            return;
        // No newline is added here, unlike in the two localized methods: the sender supplies its
        // own line ends.
        transcript += textOf(text);
        printed();
    }
    void printLocalizedString(const core::Id &key)
    {
        called();
        if (gone())
            return;
        transcript += localized(textOf(key)) + u'\n';
        printed();
    }
    void printLocalizedStringArgument(const core::Id &key, const core::Id &argument)
    {
        called();
        if (gone())
            return;
        const core::Argument arguments[] = {core::Argument(argument)};
        // The localized string serves as the format, so a key that is missing from the table
        // becomes the format itself.
        transcript += core::format(localized(textOf(key)), arguments) + u'\n';
        printed();
    }
    core::Id TIFFRepresentationForImage(const core::Id &image)
    {
        called();
        if (gone())
            return {};
        // Counted before the cast, so a request whose image cannot be converted, and which gets a
        // null answer, is included in the count.
        ++renderings;
        auto copy = core::cast<keelstone::ProcessGateImage>(image);
        core::Ref<ui::Image> picture = copy ? jobtool::imageForGateImage(*copy) : nullptr;
        return picture ? core::Id(picture->TIFFRepresentation()) : core::Id();
    }

    [[nodiscard]] QString localized(const QString &key) const { return strings.value(key, key); }

    core::Ref<core::Dictionary> job;
    QHash<QString, QString> strings;
    Fault fault = Fault::None;
    QString transcript;
    int calls = 0;
    int renderings = 0;
    // Set under CloseAfterUserInfo alone. From then on prints are dropped and no "Done" line is
    // written.
    bool closing = false;
    keelstone::FBConnection *connection = nullptr; // not owned: the run that made the gate owns it
    std::function<void()> onFirstCall;
    std::function<void(const QString &)> onPrint;
    std::function<void()> closeConnection;

private:
    static QString textOf(const core::Id &value)
    {
        auto string = core::cast<core::String>(value);
        // Other objects are recorded by their description, and null as empty text.
        return string ? string->string() : (value ? value->description() : QString());
    }
    // Once the application is gone, a request closes its client's socket unanswered.
    bool gone()
    {
        // Without the fault this is false at once. After closeConnection the pointer is null, and
        // the answer is true with no ports left to close.
        if (!closing || !connection)
            return closing;
        for (const core::Ref<keelstone::FBPort> &port : connection->ports())
            port->fileHandle()->closeFile();
        return true;
    }
    void printed()
    {
        // The listener gets the whole transcript so far, not just the new piece.
        if (onPrint)
            onPrint(transcript);
    }
    void called()
    {
        // The old count is compared, so the hook runs for the first request alone, and the count
        // is already 1 while it runs.
        if (calls++ == 0 && onFirstCall)
            onFirstCall();
    }
};

// Requests arrive under the names registered here, so each must stay the same as in the gate
// protocol, with one colon per argument.
CORE_DEFINE_CLASS(HarnessGate, core::Object, "JobGateHarnessGate")
{
    c.method("userInfo", &HarnessGate::userInfo);
    c.method("printString:", &HarnessGate::printString);
    c.method("printLocalizedString:", &HarnessGate::printLocalizedString);
    c.method("printLocalizedString:argument:", &HarnessGate::printLocalizedStringArgument);
    c.method("TIFFRepresentationForImage:", &HarnessGate::TIFFRepresentationForImage);
}

namespace {

core::Ref<keelstone::FBConnection> openGateConnection(int *port)
{
    // Takes the first port from 7000 to 65535 that opens. If none does, the result is null and
    // *port keeps its value.
    for (int p = 7000; p <= 0xFFFF; ++p) {
        if (auto connection = keelstone::FBConnection::connectionWithPort(p)) {
            // The ports tried before were taken: nothing to report.
            keelstone::FBErrorManager::clear();
            *port = p;
            return connection;
        }
    }
    return {};
}

core::Ref<core::Dictionary> toolEnvironment(const QHash<QString, QString> &overrides)
{
    // The display variables go before the overrides come in, so a tool sees a desktop only when
    // the run asks for one: an override of DISPLAY with :42 gives :42, and no override gives none,
    // whatever session the caller has.
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    system.remove(QStringLiteral("DISPLAY"));
    system.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        system.insert(it.key(), it.value());
    auto environment = core::MutableDictionary::with();
    for (const QString &name : system.keys())
        environment->setObjectForKey(core::str(system.value(name)), name);
    return environment;
}

} // namespace

JobOutcome runJob(const JobRun &run)
{
    JobOutcome outcome;
    int port = 0;
    core::Ref<keelstone::FBConnection> connection = openGateConnection(&port);
    if (!connection)
        return outcome;
    auto gate = core::make<HarnessGate>();
    gate->job = run.job;
    gate->strings = run.strings;
    gate->fault = run.fault;
    gate->onPrint = run.onPrint;
    gate->connection = connection.get();
    connection->setRootObject(core::Id(gate), keelstone::processGateProtocol());

    bool disconnected = false;
    bool exited = false;
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    // Limited to notices from this connection; the flag keeps a second notice from adding another
    // "Done".
    center->addObserver(gate.get(), keelstone::FBClientDidDisconnectNotification, connection.get(),
                        [&](const core::Ref<core::Notification> &) {
                            // A gone application prints nothing more.
                            if (!disconnected && !gate->closing)
                                gate->transcript += u'\n' + gate->localized(QStringLiteral("Done"));
                            disconnected = true;
                        });
    // The observers go first, so the drop itself is not recorded as a disconnect. The capture is
    // by reference: this clears runJob's own connection, which the wait below looks at, and the
    // gate's bare pointer along with it.
    gate->closeConnection = [&] {
        center->removeObserver(gate.get());
        if (connection)
            connection->setRootObject({}, nullptr);
        connection = nullptr;
        gate->connection = nullptr;
    };

    auto task = core::make<core::Task>();
    task->setLaunchPath(run.tool);
    task->setArguments(QStringList{QString::number(port)} + run.extraArguments);
    task->setEnvironment(toolEnvironment(run.environment));
    // A process group of its own, which a time-out ends whole (a filter and its TeX too).
    task->setStartsNewSession(true);
    core::Ref<core::Pipe> input = core::Pipe::pipe();
    task->setStandardInput(core::Id(input));
    if (run.standardOutput)
        task->setStandardOutput(core::Id(run.standardOutput));
    if (run.standardError)
        task->setStandardError(core::Id(run.standardError));
    const core::Ref<core::FileHandle> typing = input->fileHandleForWriting();
    // Harmless to call twice, since a closed handle has a negative descriptor.
    auto closeInput = [&] {
        if (!run.keepStandardInput && typing->fileDescriptor() >= 0)
            typing->closeFile();
    };
    // Typed input waits for the first request; unless the input is to be kept open, the tool then
    // reads those bytes followed by the end of file.
    gate->onFirstCall = [&] {
        if (!run.typed.isEmpty()) {
            try {
                typing->writeData(run.typed);
            } catch (const core::Exception &) {
                // The tool has gone already: nothing reads what was typed.
            }
        }
        closeInput();
    };
    center->addObserver(task.get(), core::TaskDidTerminateNotification, task.get(),
                        [&](const core::Ref<core::Notification> &) { exited = true; });
    try {
        task->launch();
    } catch (const core::Exception &e) {
        // Both callbacks refer to local variables, so they must not outlive this early return.
        center->removeObserver(task.get());
        center->removeObserver(gate.get());
        outcome.transcript = e.description();
        return outcome;
    }

    // Done when the tool has ended and, if it ever reached the gate, its disconnect has come.
    const QDeadlineTimer deadline(run.timeoutMilliseconds);
    const bool finished = core::RunLoop::currentRunLoop()->runUntil(
        [&] {
            // A tool that ends before it connects brings no disconnect notice, and waiting for one
            // would use up the whole time limit. Once closeConnection has run, the exit alone is
            // enough.
            const bool reached = gate->calls > 0 || (connection && !connection->ports().empty());
            return exited && (disconnected || !reached || !connection);
        },
        deadline);
    if (!finished) {
        outcome.timedOut = true;
        // The negative number addresses the whole process group. A task that has ended is left
        // alone, as the system may give its number to another process.
        if (task->isRunning())
            ::kill(-task->processIdentifier(), SIGKILL);
    }
    task->waitUntilExit();
    closeInput();
    // closeInput leaves a kept input open, so the pipe is closed here in either case.
    if (typing->fileDescriptor() >= 0)
        typing->closeFile();
    center->removeObserver(task.get());
    center->removeObserver(gate.get());
    // A closeConnection still waiting in the run loop would otherwise run after the return and use
    // local variables that are gone.
    core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(gate.get());
    if (connection)
        connection->setRootObject({}, nullptr);
    // Follows the shell's convention for a tool ended by a signal: after SIGKILL, which is 9, the
    // status is 137.
    outcome.status = task->terminationReason() == core::Task::TerminationReason::Exit
                         ? task->terminationStatus()
                         : 128 + task->terminationStatus();
    outcome.transcript = gate->transcript;
    outcome.imageRenderings = gate->renderings;
    return outcome;
}

QHash<QString, QString> readStringTable(const QString &path)
{
    QHash<QString, QString> strings;
    QFile file(path);
    // A file that cannot be opened gives an empty table and no error; the gate then shows the bare
    // keys.
    if (!file.open(QIODevice::ReadOnly))
        return strings;
    auto table = core::readStringsFile(file.readAll());
    if (!table)
        return strings;
    for (const auto &entry : **table) {
        auto key = core::cast<core::String>(entry.key);
        auto value = core::cast<core::String>(entry.value);
        if (key && value)
            strings.insert(key->string(), value->string());
    }
    return strings;
}

} // namespace jobgate
