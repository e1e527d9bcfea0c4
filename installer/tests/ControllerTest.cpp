/*
 * Drives the installer through its real window: a test copies the built bundle to a temporary
 * folder, often swaps the copy script for a few lines of shell, and clicks through the steps.
 * Presence steers the program checks through environment variables, which belong to the whole
 * process, so these tests cannot run side by side in one process. The script runs as a separate
 * process, so a test states the alerts it expects before the click that raises them, then turns
 * the run loop until the page, the log or a file shows the result.
 */
#include <installer/AboutController.h>
#include <installer/Controller.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/testing/Pictures.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Array.h>

#include <tests/support/LogCapture.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using quillsetup::Controller;

namespace {

// The title and texts below repeat the installer's own wording, so a change of an alert has to be
// made in both places.
const QString Title = QStringLiteral("Quillsetup");
const QString PasswordAlert =
    QStringLiteral("You might have to enter an administrator password during the installation.");
const QString PostgresAlert =
    QStringLiteral("PostgreSQL 15 is not installed on this machine! Quillary depends on  "
                   "PostgreSQL 15 and won't work without it.");
const QString LatexAlert =
    QStringLiteral("A LaTeX distribution could not be found on this machine.");
const QString SuccessAlert = QStringLiteral(
    "The installation of Quillary has been completed successfully! You should find Quillary in "
    "/opt/quillary now. Start this application and click on Help.");

QString builtBundle()
{
    // The build folder is joined to the rest by the compiler, so the macro has to be a string
    // literal.
    return QStringLiteral(QUILLARY_BINARY_DIR "/share/quillary/Applications/Quillsetup");
}

// A file that cannot be opened gives the same empty result as an empty one, so callers have to
// check for that themselves.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of the built installer bundle in a folder of its own, whose copy script may be
// replaced by a stand-in.
struct InstallerCopy
{
    explicit InstallerCopy(const QString &below = {})
    {
        // Without an argument the bundle is "<temporary>/Quillsetup"; with "a b" it is
        // "<temporary>/a b/Quillsetup", which puts a blank in the path.
        path = dir.path() + (below.isEmpty() ? QString() : u'/' + below) +
               QStringLiteral("/Quillsetup");
        QDir().mkpath(path);
        // The entries are plain files without subfolders, so a bundle that gained a folder would
        // be copied without it.
        for (const QString &name : QDir(builtBundle()).entryList(QDir::Files))
            QFile::copy(builtBundle() + u'/' + name, path + u'/' + name);
        // The owner needs write permission for setScript to replace the script and execute
        // permission for the installer to run it.
        QFile(path + QStringLiteral("/copyFiles"))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The body needs no interpreter line, as one is put in front. ASSERT_TRUE needs a function
    // returning void and leaves just this one: after a failed open the test itself goes on.
    void setScript(const QByteArray &body) const
    {
        QFile script(path + QStringLiteral("/copyFiles"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n" + body);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Removes the folder with the bundle in it when the struct goes, so a test keeps its copy
    // alive for as long as its installer. Members declared later, such as the installer in these
    // tests, are destroyed first.
    QTemporaryDir dir;
    QString path;
};

// The environment of the presence checks, put back when done.
struct Presence
{
    // The old values are taken in the initializers, before the body overwrites the variables. A
    // program that is not wanted is simply not created.
    Presence(bool postgres, bool latex)
        : _bindir(qgetenv("QUILLARY_PG_BINDIR")), _path(qgetenv("PATH"))
    {
        const QString bin = dir.path() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        if (postgres)
            makeProgram(bin + QStringLiteral("/postgres"));
        if (latex)
            makeProgram(bin + QStringLiteral("/pdflatex"));
        // Set even when postgres is false: the variable then names a folder without the program,
        // rather than whatever the machine had configured.
        qputenv("QUILLARY_PG_BINDIR", bin.toLocal8Bit());
        // Without the system's folders no pdflatex is found; the stand-in scripts of those
        // cases run only the shell's own commands.
        qputenv("PATH",
                (bin + (latex ? QStringLiteral(":/usr/bin:/bin") : QString())).toLocal8Bit());
    }
    ~Presence()
    {
        // A null value means the variable was not set at all, so it is removed again; setting it
        // to an empty string would leave it defined. This body runs before dir is destroyed, so
        // the variables are restored while the folder still exists.
        if (_bindir.isNull())
            qunsetenv("QUILLARY_PG_BINDIR");
        else
            qputenv("QUILLARY_PG_BINDIR", _bindir);
        qputenv("PATH", _path);
    }
    // A copy would put the environment back a second time, possibly in the middle of another test.
    Presence(const Presence &) = delete;
    Presence &operator=(const Presence &) = delete;

    static void makeProgram(const QString &path)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\nexit 0\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir dir;
    QByteArray _bindir;
    QByteArray _path;
};

// An installer window over a bundle, launched as the application would.
struct Installer
{
    explicit Installer(const QString &bundlePath)
    {
        controller = core::make<Controller>();
        // The bundle is set before the interface is built and launched, so that the pages come
        // from the copy and not from the main bundle of the test program.
        controller->setBundle(core::Bundle::bundleWithPath(bundlePath));
        controller->makeMainInterface();
        controller->applicationDidFinishLaunching(nullptr);
    }
    // The window is taken off the screen here so that it does not stay visible into the next test.
    ~Installer() { controller->mainWin()->orderOut(nullptr); }

    [[nodiscard]] QString page() const { return controller->textView()->string(); }
    void click() const { ui::testing::click(controller->button(), {60, 16}); }
    // Waits on the script's events, not on time: the limit only ends a hung test.
    bool runUntil(const std::function<bool()> &done) const
    {
        return core::RunLoop::currentRunLoop()->runUntil(done, QDeadlineTimer(60000));
    }

    core::Ref<Controller> controller;
};

} // namespace

// The pages and button titles step by step; the third click disables the button for good.
TEST(Controller, PagesAndTitlesByStep)
{
    InstallerCopy copy;
    copy.setScript("exit 0\n");
    Presence presence(true, true);
    Installer installer(copy.path);
    const QByteArray license = readFile(QStringLiteral(QUILLARY_SOURCE_DIR "/LICENSE"));
    // An empty license would make the row for step 1 pass without proof, since every string starts
    // with an empty one.
    ASSERT_FALSE(license.isEmpty());
    struct Row
    {
        int step;
        QString title;
        QString pageStart;
    };
    const Row rows[] = {
        {0, QStringLiteral("Go ahead"), QStringLiteral("Welcome to Quillary")},
        {1, QStringLiteral("Accept"), QString::fromUtf8(license.left(40))},
        {2, QStringLiteral("Install"), QStringLiteral("Before you install")},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(installer.controller->step(), row.step);
        EXPECT_EQ(installer.controller->button()->title(), row.title);
        EXPECT_TRUE(installer.page().startsWith(row.pageStart)) << row.step;
        EXPECT_TRUE(installer.controller->button()->isEnabled());
        ui::testing::snapshot(installer.controller->mainWin(),
                              QStringLiteral("quillsetup_page_%1").arg(row.step));
        if (row.step == 1) {
            // The start was compared above; here the whole page has to equal the license in the
            // source folder.
            EXPECT_EQ(installer.page(), QString::fromUtf8(license));
        }
        // Two clicks lead from step 0 to step 2. The third is left to the block below, because it
        // starts the script and raises alerts.
        if (row.step < 2)
            installer.click();
    }
    {
        ui::testing::AlertScript alerts;
        alerts.expect(Title, PasswordAlert, ui::AlertDefaultReturn);
        alerts.expect(Title, SuccessAlert, ui::AlertDefaultReturn);
        installer.click();
        EXPECT_EQ(installer.controller->step(), 3);
        EXPECT_FALSE(installer.controller->button()->isEnabled());
        EXPECT_EQ(installer.controller->button()->title(), QStringLiteral("Install"));
        // The second alert follows the script's successful end, which the run loop has to deliver,
        // so the expectations stay in scope during the wait.
        EXPECT_TRUE(installer.runUntil([&] { return alerts.alerts().size() == 2; }));
    }
    // Calls the action directly, past the disabled button, to show that the step stays at 3
    // however the action arrives.
    installer.controller->buttonClicked(nullptr);
    EXPECT_EQ(installer.controller->step(), 3);
}

TEST(Controller, AMissingPageIsAnEmptyPage)
{
    InstallerCopy copy;
    QFile::remove(copy.path + QStringLiteral("/License.rtf"));
    Installer installer(copy.path);
    installer.click();
    EXPECT_EQ(installer.controller->step(), 1);
    // A null and an empty QString compare equal, so either passes.
    EXPECT_EQ(installer.page(), QString());
}

// Missing programs warn, in order, after the password alert and before the script starts.
TEST(Controller, PresenceChecksWarnBeforeTheScriptStarts)
{
    for (const bool present : {false, true}) {
        InstallerCopy copy;
        // The marker lies beside the bundle in the same temporary folder, so each round begins
        // without it. Its appearance proves that the script ran.
        const QString started = copy.dir.path() + QStringLiteral("/started");
        // Status 3 ends the script without the success alert, so none has to be expected.
        copy.setScript("echo started > '" + started.toLocal8Bit() + "'\nexit 3\n");
        Presence presence(present, present);
        Installer installer(copy.path);
        installer.click();
        installer.click();
        ui::testing::AlertScript alerts;
        alerts.expect(Title, PasswordAlert, ui::AlertDefaultReturn);
        if (!present) {
            alerts.expect(Title, PostgresAlert, ui::AlertDefaultReturn);
            alerts.expect(Title, LatexAlert, ui::AlertDefaultReturn);
        }
        bool startedBeforeAlerts = false;
        installer.click();
        startedBeforeAlerts = QFile::exists(started) && alerts.alerts().size() < 1;
        EXPECT_FALSE(startedBeforeAlerts);
        EXPECT_EQ(installer.controller->infoField()->stringValue(),
                  QStringLiteral("If asked for a password enter an administrator password for "
                                 "your machine"));
        EXPECT_TRUE(installer.runUntil([&] { return QFile::exists(started); }));
    }
}

// The script's output fills the page; typed text reaches its input and never the page.
TEST(Controller, ScriptOutputAndTypedInput)
{
    for (const int status : {0, 3}) {
        InstallerCopy copy;
        // The script prints, waits for one line, then prints the checksum and byte count of that
        // line with its newline put back. The checksum shows what arrived without echoing the
        // typed text to the page, where it must not appear. An empty IFS and -r keep blanks and
        // backslashes in the line as they are.
        copy.setScript(
            "printf 'part one\\n'\nIFS= read -r line\nprintf 'part two %s\\n' \"$(printf "
            "'%s\\n' \"$line\" | cksum)\"\nexit " +
            QByteArray::number(status) + "\n");
        Presence presence(true, true);
        Installer installer(copy.path);
        installer.click();
        installer.click();
        // Capturing starts before the click that launches the script, so the status line cannot be
        // missed.
        LogCapture log;
        ui::testing::AlertScript alerts;
        alerts.expect(Title, PasswordAlert, ui::AlertDefaultReturn);
        if (status == 0)
            alerts.expect(Title, SuccessAlert, ui::AlertDefaultReturn);
        installer.click();
        // Typing waits for the first output, which shows that the script is running and its output
        // is being read.
        ASSERT_TRUE(installer.runUntil([&] { return installer.page().contains("part one"); }));
        ui::Window *window = installer.controller->mainWin();
        ui::testing::typeText(window, QStringLiteral("secret"));
        ui::testing::typeKey(window, Qt::Key_Backspace, 0, QStringLiteral("\b"));
        ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
        EXPECT_FALSE(installer.page().contains(QStringLiteral("secret")));
        ASSERT_TRUE(installer.runUntil([&] { return installer.page().contains("part two"); }));
        // What reached the script: "secret" and the end of the line, no deletion.
        EXPECT_TRUE(installer.page().contains(QStringLiteral("part two 212016427 7")))
            << installer.page().toStdString();
        // The log line marks the end for both statuses, while an alert follows for status 0 alone.
        // A count of exactly 1 also catches a status handled twice.
        EXPECT_TRUE(installer.runUntil(
            [&] { return log.count(QStringLiteral("checkTaskStatus %1").arg(status)) == 1; }));
        if (status == 0) {
            EXPECT_TRUE(installer.runUntil([&] { return alerts.alerts().size() == 2; }));
        }
        EXPECT_TRUE(installer.page().startsWith(QStringLiteral("part one\n")));
        ui::testing::snapshot(window, QStringLiteral("quillsetup_output_%1").arg(status));
    }
}

// Output is UTF-8 read in pieces: a character cut between two reads comes whole, a bad
// byte as U+FFFD.
TEST(Controller, OutputIsUtf8AcrossReads)
{
    InstallerCopy copy;
    // Octal 303 and 251 are the bytes C3 and A9, which together encode é; 377 is FF, which is
    // never valid in UTF-8. The read between the two printf calls holds back the second half until
    // Return is typed, which forces the cut.
    copy.setScript("printf 'a\\303'\nIFS= read -r line\nprintf '\\251b\\377c'\nexit 3\n");
    Presence presence(true, true);
    Installer installer(copy.path);
    installer.click();
    installer.click();
    LogCapture log;
    ui::testing::AlertScript alerts;
    alerts.expect(Title, PasswordAlert, ui::AlertDefaultReturn);
    installer.click();
    ASSERT_TRUE(installer.runUntil([&] { return installer.page().contains(u'a'); }));
    ui::testing::typeKey(installer.controller->mainWin(), Qt::Key_Return, 0, QStringLiteral("\r"));
    ASSERT_TRUE(
        installer.runUntil([&] { return log.count(QStringLiteral("checkTaskStatus 3")) == 1; }));
    // The exit status and the last output arrive separately, so the page is awaited as well before
    // it is compared.
    EXPECT_TRUE(installer.runUntil([&] { return installer.page().endsWith(u'c'); }));
    EXPECT_EQ(installer.page(), QStringLiteral("aéb\uFFFDc"));
}

// An installer in a folder with a blank refuses at the first click and ends.
TEST(Controller, ABlankInThePathEndsTheInstaller)
{
    // No Presence is needed here, because the refusal comes at the first click, long before the
    // program checks.
    InstallerCopy copy(QStringLiteral("a b"));
    Installer installer(copy.path);
    bool terminating = false;
    int token = 0;
    // The address of token serves as the observer's identity. The handler refers to a local
    // variable, so it has to be removed before the test returns.
    core::NotificationCenter::defaultCenter()->addObserver(
        &token, ui::ApplicationWillTerminateNotification, nullptr,
        [&](const core::Ref<core::Notification> &) { terminating = true; });
    {
        ui::testing::AlertScript alerts;
        alerts.expect(Title,
                      QStringLiteral("Quillsetup currently does not work if installed in a "
                                     "directory with imbedded spaces (e.g. %1)! Please move the "
                                     "application to a different location without imbedded "
                                     "spaces and try again.")
                          .arg(copy.path),
                      ui::AlertDefaultReturn);
        installer.click();
    }
    core::NotificationCenter::defaultCenter()->removeObserver(&token);
    EXPECT_TRUE(terminating);
    // The refused click does not move on: the installer is still at its first page.
    EXPECT_EQ(installer.controller->step(), 0);
}

TEST(Controller, AboutWindowIsOneAndFixedPathQuotesBlanks)
{
    const auto menu = quillsetup::makeMainMenu();
    ui::Application::sharedApplication()->setMainMenu(menu);
    auto controller = core::make<Controller>();
    ui::Application::sharedApplication()->setDelegate(controller.get());
    ui::Menu *application = menu->itemAtIndex(0)->submenu();
    // The action goes out twice without a target, so it has to find its way to the controller
    // through the application's delegate. The second round would show up as another window if the
    // panel were not shared.
    for (int i = 0; i < 2; ++i)
        ui::Application::sharedApplication()->sendActionToFrom(
            application->itemAtIndex(0)->action(), nullptr, application->itemAtIndex(0));
    ui::Window *about = quillsetup::AboutController::sharedController()->mainWin();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    int aboutWindows = 0;
    const core::Ref<core::Array> windows = ui::Application::sharedApplication()->windows();
    for (const core::Id &w : *windows) {
        const auto window = core::cast<ui::Window>(w);
        // The cast gives null for an entry that is not a window, and the test before the title
        // guards against that.
        aboutWindows += window && window->title() == QStringLiteral("About Quillsetup");
    }
    EXPECT_EQ(aboutWindows, 1);
    about->orderOut(nullptr);
    // The controller and the menu are locals of this test, so the application lets go of both
    // before they are released.
    ui::Application::sharedApplication()->setDelegate(nullptr);
    ui::Application::sharedApplication()->setMainMenu(nullptr);

    // The slashes stay outside the quotes: "/a b/c" has the components "a b" and "c", and just the
    // first is wrapped. Relative and empty paths go through the same way.
    const std::pair<const char *, const char *> paths[] = {
        {"/a b/c", "/\"a b\"/c"},
        {"/usr/local/bin", "/usr/local/bin"},
        {"x y", "\"x y\""},
        {"", ""},
    };
    for (const auto &[path, fixed] : paths)
        EXPECT_EQ(quillsetup::fixedPath(QString::fromUtf8(path)), QString::fromUtf8(fixed));
}
