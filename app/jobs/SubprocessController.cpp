/*
 * Runs a job tool beside its log window and keeps the two connected. startProcess opens a
 * connection, puts a gate on it and launches the tool with the port; from then on the tool's calls
 * arrive through the gate and end in printString, while typed text leaves through the text view's
 * delegate method and _input. A set _connection is the sign of a running job, tested by the
 * button's action, the disconnect handler and the destructor. Both a failed launch and stopProcess
 * release the job's objects through dropJob.
 */
#include "SubprocessController.h"

#include "JobInput.h"
#include "ProcessGate.h"

#include <app/application/AppStrings.h>

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/messaging/FBConnection.h>
#include <persistence/messaging/FBMessage.h>
#include <persistence/messaging/ProcessGateProtocol.h>

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/BorderType.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace quillary {

CORE_DEFINE_CLASS(SubprocessController, WindowController, "SubprocessController")
{
    c.method("awakeFromNib", [](SubprocessController &o) { o.awakeFromNib(); });
    // The two start selectors differ only by the colon: with it the button's action, which toggles
    // the job, without it the plain start, which does nothing while a job runs.
    c.method("startProcess:", &SubprocessController::startProcess_);
    c.method("startProcess", [](SubprocessController &o) { o.startProcess(); });
    c.method("stopProcess", [](SubprocessController &o) { o.stopProcess(); });
    c.method("clientDidDisconnect:", &SubprocessController::clientDidDisconnect);
    c.method("userInfo", [](SubprocessController &o) { return core::Id(o.userInfo()); });
    c.method("printString:", &SubprocessController::printString);
    c.method("printLocalizedString:", &SubprocessController::printLocalizedString);
    c.method("printLocalizedString:argument:", &SubprocessController::printLocalizedStringArgument);
    c.method("setTextView:", [](SubprocessController &o, const core::Id &v) {
        o.setTextView(core::cast<ui::TextView>(v));
    });
    c.method("setButton:", [](SubprocessController &o, const core::Id &v) {
        o.setButton(core::cast<ui::Button>(v));
    });
}

namespace {

// The tool of the job: the application's resource of exactly that name. Only a resource can
// start: a name with a path separator finds none.
QString toolPath(const QString &resource)
{
    // An empty name is not looked up, so a job without "processResource" ends in the exception
    // below instead of a launch.
    const QString path =
        resource.isEmpty() ? QString()
                           : core::Bundle::mainBundle()->pathForResourceOfType(resource, QString());
    if (path.isEmpty())
        core::Exception::raise(core::InvalidArgumentException,
                               core::format(QStringLiteral("No tool named \"%@\" in %@"), resource,
                                            core::Bundle::mainBundle()->bundlePath()));
    return path;
}

// A listening connection on the first port of the range that can be bound; nil when none
// can. The refusals of taken ports are nothing to show: what the error manager held before
// stays, the rest goes.
core::Ref<keelstone::FBConnection> openJobConnection(int first, int last, int *port)
{
    const QString before = keelstone::FBErrorManager::errorMessage();
    core::Ref<keelstone::FBConnection> connection;
    // The loop stops at the first port that binds: with 7000 and 7001 taken it leaves 7002 in
    // *port, the number the tool is given. A range whose first port lies above its last tries
    // nothing and returns nil.
    for (int p = first; p <= last && !connection; ++p) {
        connection = keelstone::FBConnection::connectionWithPort(p);
        *port = p;
    }
    keelstone::FBErrorManager::clear();
    if (!before.isEmpty())
        keelstone::FBErrorManager::addMessage(before);
    return connection;
}

} // namespace

SubprocessController::SubprocessController() = default;

SubprocessController::~SubprocessController()
{
    // During destruction a virtual call stays in this class, so this runs the stopProcess below
    // and not a subclass's override.
    if (_connection)
        stopProcess();
    // The delegate is cleared only if it is still this controller; one that another object has set
    // since is left alone.
    if (_textView && _textView->delegate() == this)
        _textView->setDelegate(nullptr);
}

int &SubprocessController::firstPort()
{
    static int port = 7000;
    return port;
}

int &SubprocessController::lastPort()
{
    static int port = 0xFFFF;
    return port;
}

void SubprocessController::awakeFromNib()
{
    if (_textView)
        _textView->setDelegate(this);
}

void SubprocessController::setTextView(const core::Ref<ui::TextView> &textView)
{
    _textView = textView;
}

void SubprocessController::setButton(const core::Ref<ui::Button> &button)
{
    _button = button;
}

void SubprocessController::startProcess_(const core::Id &)
{
    if (_connection)
        stopProcess();
    else
        startProcess();
}

void SubprocessController::startProcess()
{
    if (_connection)
        return;
    // Read here only for the tool's name; the tool asks for the dictionary itself later, through
    // the gate.
    const core::Ref<core::Dictionary> job = userInfo();
    const QString resource =
        job ? core::textOf(job->objectForKey(QStringLiteral("processResource"))) : QString();
    if (_textView)
        _textView->setString(QString());

    int port = 0;
    core::Ref<keelstone::FBConnection> connection =
        openJobConnection(firstPort(), lastPort(), &port);
    if (!connection) {
        printLocalizedString(QStringLiteral("NoFreeJobPort"));
        setButtonState(0);
        return;
    }
    // Connection, root object and observer are all in place before the launch, because the tool
    // may connect, and disconnect again, as soon as it runs.
    _connection = connection;
    _gate = core::make<ProcessGate>(this);
    _connection->setRootObject(core::Id(_gate), keelstone::processGateProtocol());
    // The gate observes for the window: the window base drops every observation of its own
    // when it changes sessions.
    core::NotificationCenter::defaultCenter()->addObserver(
        _gate.get(), keelstone::FBClientDidDisconnectNotification, _connection.get(),
        [this](const core::Ref<core::Notification> &n) { clientDidDisconnect(n); });
    try {
        _pipe = core::Pipe::pipe();
        if (!_pipe)
            core::Exception::raise(core::InvalidArgumentException,
                                   QStringLiteral("No pipe for the tool's input"));
        _task = core::make<core::Task>();
        _task->setStandardInput(core::Id(_pipe));
        _task->setArguments({QString::number(port)});
        // toolPath raises for an unknown name, and inside this block that takes the same way out
        // as a launch that fails.
        _task->setLaunchPath(toolPath(resource));
        _task->launch();
    } catch (const core::Exception &e) {
        // Nothing runs: the window shows no job and can start again.
        core::Log::error(e.description());
        // dropJob and not stopProcess: no job has run, so the log gets no "Done".
        dropJob();
        setButtonState(0);
        return;
    }
    // Made only once the tool is launched; until then the text view's delegate method finds no
    // _input and relays nothing.
    _input = std::make_unique<JobInput>(_pipe->fileHandleForWriting());
    setButtonState(1);
}

void SubprocessController::stopProcess()
{
    setButtonState(0);
    printString(u'\n' + localizedString(QStringLiteral("Done")));
    // The tool may have ended by itself, as when its disconnect led here, so it is terminated only
    // if it still runs.
    if (_task && _task->isRunning())
        _task->terminate();
    dropJob();
}

void SubprocessController::dropJob()
{
    // Destroying the relay closes the writing end and drops typed bytes that still wait.
    _input.reset();
    _task = nullptr;
    _pipe = nullptr;
    // The observer goes first, so a disconnect posted from here on no longer reaches this
    // controller. Invalidating the gate matters if something else still holds it: its plain
    // pointer must not outlive the window.
    if (_gate) {
        core::NotificationCenter::defaultCenter()->removeObserver(_gate.get());
        _gate->invalidate();
    }
    if (_connection)
        _connection->setRootObject({}, nullptr);
    _connection = nullptr;
    _gate = nullptr;
}

void SubprocessController::clientDidDisconnect(const core::Ref<core::Notification> &)
{
    // A notice that comes when the job is already dropped is ignored, which avoids a second "Done"
    // in the log.
    if (_connection)
        stopProcess();
}

core::Ref<core::Dictionary> SubprocessController::userInfo()
{
    return {};
}

qsizetype SubprocessController::pendingInputLength() const
{
    return _input ? _input->pendingLength() : 0;
}

bool SubprocessController::textViewShouldChangeTextInRangeReplacementString(
    ui::TextView *, core::Range, const core::Ref<core::String> &string)
{
    if (!_input || !string || string->string().isEmpty())
        return true;
    const QString &text = string->string();
    // One character above 0x7f holds back the whole inserted text: pasting "café" sends nothing,
    // not "caf".
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return true;
    // With ASCII alone left, Latin-1 gives exactly one byte for each character.
    _input->write(text.toLatin1());
    return true;
}

void SubprocessController::printString(const QString &text)
{
    if (!_textView)
        return;
    // Straight into the storage: the tool's own text is not typed input.
    ui::TextStorage *storage = _textView->textStorage();
    // Taken before the insertion, since it is both the insertion point and the start of the new
    // text. With 10 characters in the log and a text of 5, the attributes go to range (10, 5) and
    // the caret to 15.
    const qsizetype end = storage->length();
    storage->beginEditing();
    storage->replaceCharactersInRange(core::Range(end, 0), text);
    // The new text gets the attributes that typed text would have, so both look alike in the log.
    storage->setAttributes(_textView->typingAttributes(), core::Range(end, text.size()));
    storage->endEditing();
    const core::Range after(storage->length(), 0);
    _textView->setSelectedRange(after);
    _textView->sizeToFit();
    _textView->scrollRangeToVisible(after);
    // The focus moves to the log only in the key window; output of a job in the background leaves
    // it where it is.
    if (_mainWin && _mainWin->isKeyWindow())
        _mainWin->makeFirstResponder(_textView.get());
}

void SubprocessController::printLocalizedString(const QString &key)
{
    printString(localizedString(key) + u'\n');
}

void SubprocessController::printLocalizedStringArgument(const QString &key,
                                                        const core::Id &argument)
{
    const core::Argument arguments[] = {core::Argument(argument)};
    printString(core::format(localizedString(key), arguments) + u'\n');
}

void SubprocessController::setButtonState(int state)
{
    if (!_button)
        return;
    _button->setState(state);
    // The title names what the next click does, not the present state: "Stop" while the job runs,
    // "Start" otherwise.
    _button->setTitle(localizedString(state ? QStringLiteral("Stop") : QStringLiteral("Start")));
}

core::Ref<ui::Window> SubprocessController::makeJobWindow(ui::NibLoader &loader,
                                                          const core::Rect &frame,
                                                          double stripHeight)
{
    constexpr double margin = 12;
    auto window = core::make<ui::Window>(frame, ui::StandardWindowMask);
    ui::View *content = window->contentView();
    // The origin is at the bottom left, so the strip lies below the log. A 600 by 400 frame with a
    // strip of 60 gives a log at (12, 60), 576 wide and 328 high, with 12 points free above it.
    const core::Rect logFrame(margin, stripHeight, frame.size.width - 2 * margin,
                              frame.size.height - stripHeight - margin);
    auto scrollView = core::make<ui::ScrollView>(logFrame);
    scrollView->setHasVerticalScroller(true);
    scrollView->setBorderType(ui::BorderType::BezelBorder);
    scrollView->setAutoresizingMask(ui::ViewWidthSizable | ui::ViewHeightSizable);
    content->addSubview(scrollView);
    auto textView = core::make<ui::TextView>(core::Rect({0, 0}, scrollView->contentSize()));
    textView->setRichText(false);
    textView->setAutoresizingMask(ui::ViewWidthSizable);
    scrollView->setDocumentView(textView);

    constexpr double buttonWidth = 96, buttonHeight = 32;
    // In the same frame the button stands at x = 600 - 12 - 96 = 492 and y = (60 - 32) / 2 = 14,
    // centred in the strip's height.
    auto button = core::make<ui::Button>(core::Rect(frame.size.width - margin - buttonWidth,
                                                    (stripHeight - buttonHeight) / 2, buttonWidth,
                                                    buttonHeight));
    button->setButtonType(ui::ButtonType::PushOnPushOff);
    button->setTitle(localizedString(QStringLiteral("Start")));
    button->setTarget(loader.owner());
    button->setAction(core::Selector("startProcess:"));
    // The left and upper margins stretch, which keeps the button in the lower right corner when
    // the window is resized.
    button->setAutoresizingMask(ui::ViewMinXMargin | ui::ViewMaxYMargin);
    content->addSubview(button);

    // The names "textView" and "button" match the setters registered for the class; a change to
    // one side needs the same change on the other.
    loader.addObject(window, QStringLiteral("mainWin"));
    loader.addObject(textView, QStringLiteral("textView"));
    loader.addObject(button, QStringLiteral("button"));
    return window;
}

} // namespace quillary
