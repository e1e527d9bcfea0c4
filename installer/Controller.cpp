/*
 * Leads the user through three pages of text and then runs the copyFiles script, showing its
 * output in the same text view. _step drives the pages: buttonClicked raises it, update shows the
 * page and button title that belong to it, and the third click calls startInstallation. From then
 * on two pipes join the window to the script: readCompleted appends what the script prints, and
 * text typed into the view goes through the delegate method, writeToScript and flushWrites to its
 * input. checkTaskStatus reports success and releaseScript lets the task and the input pipe go.
 */
#include "Controller.h"

#include "AboutController.h"

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/text/RTF.h>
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
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillsetup {

// The button and the menu find these methods by selector text, so a name changed here must change
// in makeMainInterface and makeMainMenu too.
CORE_DEFINE_CLASS(Controller, core::Object, "Controller")
{
    c.method("applicationDidFinishLaunching:", &Controller::applicationDidFinishLaunching);
    c.method("buttonClicked:", &Controller::buttonClicked);
    c.method("showAboutPanel:", &Controller::showAboutPanel);
    c.method("update", &Controller::update);
}

namespace {

const QString Title = QStringLiteral("Quillsetup");
const QString Ok = QStringLiteral("OK");

void alert(const QString &message)
{
    ui::runAlertPanel(Title, message, Ok, QString(), QString());
}

} // namespace

Controller::Controller() = default;

// The observers registered in startInstallation capture this as a bare pointer, and the text view
// holds it as its delegate. Both ties are cut here so that neither calls a destroyed controller.
Controller::~Controller()
{
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    if (_textView)
        _textView->setDelegate(nullptr);
}

// One title for each page in attrString, in the same order. The size of the list is also the step
// at which the installation starts, so the two lists must grow together.
const QStringList &Controller::buttonTitles()
{
    static const QStringList titles{QStringLiteral("Go ahead"), QStringLiteral("Accept"),
                                    QStringLiteral("Install")};
    return titles;
}

// Without a bundle set, or after setBundle with null, resources come from the main bundle.
core::Ref<core::Bundle> Controller::bundle() const
{
    return _bundle ? _bundle : core::Bundle::mainBundle();
}

void Controller::setBundle(const core::Ref<core::Bundle> &bundle)
{
    _bundle = bundle;
}

void Controller::makeMainInterface()
{
    _mainWin = core::make<ui::Window>(core::Rect(120, 120, 560, 460),
                                      ui::TitledWindowMask | ui::MiniaturizableWindowMask);
    _mainWin->setTitle(Title);
    ui::View *content = _mainWin->contentView();

    const core::Size pageSize{520, 340};
    // Works outward from the page: the frame is made large enough that border and vertical
    // scroller still leave 520 by 340 for the text.
    const core::Size frame =
        ui::ScrollView::frameSizeForContentSize(pageSize, false, true, ui::BorderType::BezelBorder);
    auto scrollView = core::make<ui::ScrollView>(core::Rect({20, 96}, frame));
    scrollView->setHasVerticalScroller(true);
    scrollView->setBorderType(ui::BorderType::BezelBorder);
    content->addSubview(scrollView);
    _textView = core::make<ui::TextView>(core::Rect({0, 0}, pageSize));
    scrollView->setDocumentView(_textView);

    _infoField = core::make<ui::TextField>(core::Rect(20, 60, 520, 22));
    _infoField->setEditable(false);
    _infoField->setSelectable(false);
    _infoField->setBezeled(false);
    _infoField->setDrawsBackground(false);
    content->addSubview(_infoField);

    _button = core::make<ui::Button>(core::Rect(420, 16, 120, 32));
    _button->setTarget(this);
    _button->setAction(core::Selector("buttonClicked:"));
    content->addSubview(_button);
}

// A repeated call reuses the window and goes back to the first page.
void Controller::applicationDidFinishLaunching(const core::Id &)
{
    if (!_mainWin)
        makeMainInterface();
    _step = 0;
    update();
    _mainWin->makeKeyAndOrderFront(nullptr);
    _textView->setDelegate(this);
}

// Steps 0, 1 and 2 show ReadMe, License and Info with the buttons Go ahead, Accept and Install. At
// step 3 there is no page, so the view is emptied for the script's output.
void Controller::update()
{
    setAttributedString(attrString());
    // At step 3 the index would lie past the end of the list, so the button keeps its last title.
    if (_step < buttonTitles().size())
        _button->setTitle(buttonTitles().at(_step));
    // Clicking the button may take the keyboard focus; the text view needs it back, because keys
    // typed there are what reaches the script.
    _mainWin->makeFirstResponder(_textView.get());
}

// Null stands for no text, either because the step has no page or because the bundle lacks the
// file; setAttributedString then clears the view.
core::Ref<core::AttributedString> Controller::attrString() const
{
    static const QString pages[] = {QStringLiteral("ReadMe"), QStringLiteral("License"),
                                    QStringLiteral("Info")};
    if (_step < 0 || _step > 2)
        return {};
    const QString path = bundle()->pathForResourceOfType(pages[_step], QStringLiteral("rtf"));
    return path.isNull() ? core::Ref<core::AttributedString>()
                         : ui::initWithPathDocumentAttributes(path);
}

void Controller::buttonClicked(const core::Id &)
{
    // Looked up on every click, so the check for spaces comes before the first page is left and
    // long before the script is run.
    const QString script = bundle()->pathForResourceOfType(QStringLiteral("copyFiles"), {});
    if (script.contains(u' ')) {
        alert(core::format(QStringLiteral("Quillsetup currently does not work if installed in a "
                                          "directory with imbedded spaces (e.g. %@)! Please move "
                                          "the application to a different location without "
                                          "imbedded spaces and try again."),
                           bundle()->bundlePath()));
        ui::Application::sharedApplication()->terminate(core::Id(this));
        return;
    }
    // Once the installation has started, the button takes no more clicks.
    if (_step >= buttonTitles().size())
        return;
    // The step is raised before the page is drawn, so the click on Install, at step 2, first
    // clears the view through update and then starts the script at step 3.
    ++_step;
    update();
    if (_step == buttonTitles().size())
        startInstallation(script);
}

// The order counts here: the observers and the first read are in place before the launch, so early
// output and a quick exit are both noticed.
void Controller::startInstallation(const QString &scriptPath)
{
    _button->setEnabled(false);
    alert(QStringLiteral("You might have to enter an administrator password during the "
                         "installation."));
    _infoField->setStringValue(
        QStringLiteral("If asked for a password enter an administrator password for your machine"));
    warnAboutMissingPrograms();

    // _readPipe carries the script's output to this window, _writePipe carries typed text to the
    // script.
    _readPipe = core::Pipe::pipe();
    _readHandle = _readPipe->fileHandleForReading();
    _writePipe = core::Pipe::pipe();
    _task = core::make<core::Task>();

    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    center->addObserver(this, core::FileHandleReadCompletionNotification, _readHandle.get(),
                        [this](const core::Ref<core::Notification> &n) { readCompleted(n); });
    // Registered without a sender, so checkTaskStatus itself compares the sender with _task.
    center->addObserver(this, core::TaskDidTerminateNotification, nullptr,
                        [this](const core::Ref<core::Notification> &n) { checkTaskStatus(n); });
    _readHandle->readInBackgroundAndNotify();

    // Output and errors share one pipe and so appear in the view in the order they were written.
    _task->setStandardOutput(core::Id(_readPipe));
    _task->setStandardError(core::Id(_readPipe));
    _task->setStandardInput(core::Id(_writePipe));
    _task->setLaunchPath(scriptPath);
    // The script receives its own folder as its only argument: for /opt/setup/copyFiles that is
    // /opt/setup.
    _task->setArguments({QFileInfo(scriptPath).path()});
    try {
        _task->launch();
    } catch (const core::Exception &e) {
        appendString(e.reason() + u'\n');
        core::Log::error(e.description());
        releaseScript();
        // No script holds the writing end after a failed launch, so closing ours ends the pending
        // read, and readCompleted then drops its observer and the pipe.
        _readPipe->fileHandleForWriting()->closeFile();
        return;
    }
    // Only the script holds these ends now: its end of output ends our reading.
    _readPipe->fileHandleForWriting()->closeFile();
    _writePipe->fileHandleForReading()->closeFile();
    // Typed text is written from the event loop. With O_NONBLOCK a full pipe makes write return at
    // once, which flushWrites handles, instead of freezing the window.
    const int fd = _writePipe->fileHandleForWriting()->fileDescriptor();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Tries QUILLARY_PG_BINDIR first, then the Debian folder if it holds postgres, then whatever
// pg_config reports. The override is returned without a look at its contents, so the caller tests
// for the program. Empty means that no folder was found.
QString postgresProgramFolder()
{
    const QString overridden = qEnvironmentVariable("QUILLARY_PG_BINDIR");
    if (!overridden.isEmpty())
        return overridden;
    const QString debian = QStringLiteral("/usr/lib/postgresql/15/bin");
    if (QFileInfo::exists(debian + QStringLiteral("/postgres")))
        return debian;
    const QString pgConfig = QStandardPaths::findExecutable(QStringLiteral("pg_config"));
    if (pgConfig.isEmpty())
        return {};
    try {
        auto pipe = core::Pipe::pipe();
        auto task = core::make<core::Task>();
        task->setLaunchPath(pgConfig);
        task->setArguments({QStringLiteral("--bindir")});
        task->setStandardOutput(core::Id(pipe));
        task->launch();
        // Our own copy of the writing end has to be closed, or the read below would wait for an
        // end of output that cannot come.
        pipe->fileHandleForWriting()->closeFile();
        // Reading comes before waiting: a program that fills the pipe stops until someone reads,
        // and waiting first would then hang both sides.
        const QByteArray out = pipe->fileHandleForReading()->readDataToEndOfFile()->bytes();
        task->waitUntilExit();
        // pg_config ends its answer with a newline, which has to go before /postgres can be
        // appended to the folder.
        return task->terminationStatus() == 0 ? QString::fromLocal8Bit(out.trimmed()) : QString();
    } catch (const core::Exception &) {
        return {};
    }
}

// These are warnings only; the installation goes on after them.
void Controller::warnAboutMissingPrograms()
{
    const QString folder = postgresProgramFolder();
    if (folder.isEmpty() || !QFileInfo(folder + QStringLiteral("/postgres")).isExecutable())
        alert(QStringLiteral("PostgreSQL 15 is not installed on this machine! Quillary depends "
                             "on  PostgreSQL 15 and won't work without it."));
    if (QStandardPaths::findExecutable(QStringLiteral("pdflatex")).isEmpty())
        alert(QStringLiteral("A LaTeX distribution could not be found on this machine."));
}

// Each notification brings one piece of output, and the next read has to be asked for again.
// Missing or empty data means the end of the output.
void Controller::readCompleted(const core::Ref<core::Notification> &notification)
{
    const auto info = notification->userInfo();
    const auto data =
        info ? core::cast<core::Data>(info->objectForKey(core::FileHandleNotificationDataItem))
             : core::Ref<core::Data>();
    if (!data || data->length() == 0) {
        // A sequence the output ended inside of reads as a replacement character.
        appendString(_output.finish());
        core::NotificationCenter::defaultCenter()->removeObserverNameObject(
            this, core::FileHandleReadCompletionNotification, _readHandle.get());
        _readHandle = nullptr;
        _readPipe = nullptr;
        return;
    }
    // One decoder serves all pieces, so a character whose bytes are split between two reads is
    // completed by the second.
    appendString(_output.decode(data->bytes()));
    if (_readHandle)
        _readHandle->readInBackgroundAndNotify();
}

void Controller::checkTaskStatus(const core::Ref<core::Notification> &notification)
{
    if (!_task || notification->object().get() != _task.get())
        return;
    const int status = _task->terminationStatus();
    core::Log::info(core::format(QStringLiteral("checkTaskStatus %d"), status));
    if (status != 0)
        return;
    // The script is let go before the message appears, so text typed from here on finds no task
    // and is dropped.
    releaseScript();
    alert(QStringLiteral("The installation of Quillary has been completed successfully! You "
                         "should find Quillary in /opt/quillary now. Start this application "
                         "and click on Help."));
}

void Controller::releaseScript()
{
    // The output still on its way keeps being read to its end (readCompleted lets the
    // reading end go then): a program the script left running may hold the pipe open.
    core::NotificationCenter::defaultCenter()->removeObserverNameObject(
        this, core::TaskDidTerminateNotification, nullptr);
    // The notifier watches the descriptor closed just below, so it must go first.
    _writeNotifier.reset();
    _pendingInput.clear();
    if (_writePipe)
        _writePipe->fileHandleForWriting()->closeFile();
    _task = nullptr;
    _writePipe = nullptr;
}

// Returns false on every path, which keeps the script's output unchanged by typing and a password
// off the screen.
bool Controller::textViewShouldChangeTextInRangeReplacementString(
    ui::TextView *, core::Range, const core::Ref<core::String> &string)
{
    // Typed text goes to the script as ASCII; a deletion, or text that is not ASCII, is not
    // sent. Nothing typed ever appears.
    if (!string || string->string().isEmpty())
        return false;
    const QString &text = string->string();
    // The whole text is checked before a byte is sent, so pasted text with a single accented
    // letter sends nothing, not even its ASCII part.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
    }
    writeToScript(text.toLatin1());
    return false;
}

void Controller::writeToScript(const QByteArray &bytes)
{
    // Text typed before the script started or after it ended goes nowhere.
    if (!_writePipe || !_task)
        return;
    // New text queues behind bytes still waiting for room in the pipe, which keeps the typing
    // order.
    _pendingInput += bytes;
    flushWrites();
}

// Writes as much of _pendingInput as the pipe takes. It runs after new text arrives and again from
// the notifier once a full pipe has room.
void Controller::flushWrites()
{
    if (!_writePipe)
        return;
    const int fd = _writePipe->fileHandleForWriting()->fileDescriptor();
    while (!_pendingInput.isEmpty() && fd >= 0) {
        const ssize_t n = ::write(fd, _pendingInput.constData(), size_t(_pendingInput.size()));
        if (n > 0) {
            // A write may take only part: of 6000 waiting bytes, 4096 may go, and the loop tries
            // again with the remaining 1904.
            _pendingInput.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The pipe is full: the rest goes when the script has read some.
            if (!_writeNotifier) {
                _writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
                QObject::connect(_writeNotifier.get(), &QSocketNotifier::activated,
                                 [this] { flushWrites(); });
            }
            _writeNotifier->setEnabled(true);
            return;
        }
        // The script no longer reads its input.
        _pendingInput.clear();
        break;
    }
    // A pipe with room counts as writable all the time, so an enabled notifier with nothing to
    // send would fire without pause.
    if (_writeNotifier)
        _writeNotifier->setEnabled(false);
}

// Carries out the program's own changes to the view. The delegate refuses every change, so it is
// detached while the view asks for permission and put back afterwards; with it in place the edit
// would be skipped.
void Controller::editPageView(core::Range range, const std::function<void()> &edit)
{
    _textView->setDelegate(nullptr);
    if (_textView->shouldChangeTextInRangeReplacementString(range, core::String::with({}))) {
        _textView->textStorage()->beginEditing();
        edit();
        _textView->textStorage()->endEditing();
        _textView->didChangeText();
    }
    _textView->setDelegate(this);
}

void Controller::setAttributedString(const core::Ref<core::AttributedString> &string)
{
    ui::TextStorage *storage = _textView->textStorage();
    editPageView(core::Range(0, storage->length()), [&] {
        if (string)
            storage->setAttributedString(string);
        else
            storage->deleteCharactersInRange(core::Range(0, storage->length()));
    });
    // A new page starts at its top, wherever the previous one was scrolled to.
    _textView->setSelectedRange(core::Range(0, 0));
    _textView->scrollRangeToVisible(core::Range(0, 0));
}

void Controller::appendString(const QString &string)
{
    if (string.isEmpty())
        return;
    ui::TextStorage *storage = _textView->textStorage();
    // Taken before the edit, as the length grows with it: with 100 characters present and 20
    // added, the text goes in at 100 and the cursor then moves to 120, which keeps the newest
    // output in view.
    const qsizetype end = storage->length();
    editPageView(core::Range(end, 0),
                 [&] { storage->replaceCharactersInRange(core::Range(end, 0), string); });
    const core::Range after(storage->length(), 0);
    _textView->setSelectedRange(after);
    _textView->scrollRangeToVisible(after);
}

void Controller::showAboutPanel(const core::Id &)
{
    AboutController::sharedController()->show();
}

// The items carry an action but no target. The application menu hangs below a single entry of the
// main menu, which has no action of its own.
core::Ref<ui::Menu> makeMainMenu()
{
    auto application = core::make<ui::Menu>(Title);
    application->addItemWithTitleActionKeyEquivalent(QStringLiteral("About Quillsetup"),
                                                     core::Selector("showAboutPanel:"), {});
    application->addItemWithTitleActionKeyEquivalent(
        QStringLiteral("Quit Quillsetup"), core::Selector("terminate:"), QStringLiteral("q"));
    auto menu = core::make<ui::Menu>(QStringLiteral("Main"));
    menu->addItemWithTitleActionKeyEquivalent(Title, {}, {})->setSubmenu(application);
    return menu;
}

// Puts quotes around the single components that contain a space: /opt/My Apps/bin becomes /opt/"My
// Apps"/bin. The split keeps empty components, so a leading or doubled slash survives the join.
QString fixedPath(const QString &path)
{
    QStringList components = path.split(u'/');
    for (QString &component : components) {
        if (component.contains(u' '))
            component = u'"' + component + u'"';
    }
    return components.join(u'/');
}

} // namespace quillsetup
