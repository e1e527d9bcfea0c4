// The job window and its gate, with the test tool as a real process: the port search, the job
// dictionary crossing to the tool, the print operations, the ways a job ends, typed input
// and images.
#include "JobsTesting.h"

#include <app/jobs/JobInput.h>

#include <persistence/archive/FBUnarchiver.h>
#include <persistence/messaging/FBConnection.h>

#include <platform/ui/controls/Button.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/testing/Pictures.h>

#include <platform/core/io/Task.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include <tests/support/Scaling.h>

#include <QCryptographicHash>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

using namespace jobstesting;

namespace {

// A report that cannot be opened reads as an empty string, so a tool that wrote none fails the
// comparison with its expected text.
QString readReport(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A job run to its end by the tool.
void runToEnd(TestJobController &window)
{
    // The button starts a job only while none runs; during a job the same click stops it. A start
    // that fails leaves isRunning() false, so the wait passes then too, and callers have to read
    // the log to know that the tool ran.
    window.button()->performClick(nullptr);
    EXPECT_TRUE(waitUntil([&] { return !window.isRunning(); })) << logOf(window).toStdString();
}

// Another name for the test tool in the bundle, for the scope.
class ToolLink
{
public:
    // The link stands beside the bundle's own resources and points to the real tool. QFile::link
    // does not replace an existing file, so the name must not be in use yet.
    explicit ToolLink(const QString &name)
        : _path(core::Bundle::mainBundle()->bundlePath() + u'/' + name)
    {
        QFile::link(core::Bundle::mainBundle()->pathForResourceOfType(QStringLiteral("Testtool"),
                                                                      QString()),
                    _path);
    }
    // Removing the path takes away the link alone; the tool it points to stays for the other
    // tests.
    ~ToolLink() { QFile::remove(_path); }
    // A copy would remove the link at its own end, while the first object's scope still needs it.
    ToolLink(const ToolLink &) = delete;
    ToolLink &operator=(const ToolLink &) = delete;

private:
    QString _path;
};

} // namespace

// Each row runs the test tool in a job window and reads the log, the button, the system log and
// what the tool reported.
TEST(SubprocessController, Jobs)
{
    QTemporaryDir folder;
    // All rows that want a report share this one path, and the loop below clears it before each
    // row.
    const QString reportPath = folder.filePath(QStringLiteral("report"));
    struct Case
    {
        const char *name;
        // Gets a shown window that has not started a job and whose action is "exit". A row changes
        // the dictionary before its click, since the job is read at the start. An ASSERT in a row
        // leaves just that lambda, so the loop still closes the window and goes on.
        std::function<void(TestJobController &window)> run;
    };
    const Case cases[] = {
        {"the tool's only argument is the first port the search could bind",
         [&](TestJobController &window) {
             // The sockets must stay open until the tool has answered. With 40000 and 40001 held
             // and 40002 found free, a search from 40000 passes two ports and the tool prints
             // 40002.
             const HeldPorts held = holdPorts(2);
             // holdPorts gives back an empty result when it finds no such run of ports, and then
             // the expected number below would mean nothing.
             ASSERT_EQ(held.sockets.size(), 2u);
             const PortRange range(held.first, 0xFFFF);
             window.setAction(QStringLiteral("arguments"));
             runToEnd(window);
             EXPECT_EQ(logOf(window), QString::number(held.first + 2) + doneText());
             EXPECT_EQ(window.button()->state(), 0);
             EXPECT_EQ(window.button()->title(),
                       quillary::localizedString(QStringLiteral("Start")));
         }},
        {"the tool's job equals the window's, keys in order",
         [&](TestJobController &window) {
             // The search begins at a port that was free a moment ago and may go on to the last
             // one, so a port taken in between moves the job along instead of failing it. Rows
             // that do not check the number can therefore leave it unnamed.
             const PortRange range(freePort(), 0xFFFF);
             // Replaces the value that openJobWindow set; the key keeps its second place, as the
             // expected log shows.
             window.setAction(QStringLiteral("keys"));
             window.set(QStringLiteral("testReport"), reportPath);
             // "zSwitch" goes in before "aSwitch", so keys sorted on their way to the tool would
             // show in the log.
             window.job->setObjectForKey(core::num(1), QStringLiteral("zSwitch"));
             window.job->setObjectForKey(core::num(0), QStringLiteral("aSwitch"));
             // The length is given because the data begins with a zero byte; read as a C string it
             // would be empty.
             window.job->setObjectForKey(core::Id(core::make<core::Data>(QByteArray("\0\1\2", 3))),
                                         QStringLiteral("data"));
             window.job->setObjectForKey(
                 core::Id(core::Dictionary::with({{QStringLiteral("b"), core::str("1")},
                                                  {QStringLiteral("a"), core::str("2")}})),
                 QStringLiteral("nested"));
             runToEnd(window);
             EXPECT_EQ(logOf(window), QStringLiteral("processResource\ntestAction\ntestReport\n"
                                                     "zSwitch\naSwitch\ndata\nnested\n") +
                                          doneText());
             // The tool's report is an archive of the dictionary it received, kept under the name
             // "RootObject".
             const auto received = core::cast<core::Dictionary>(
                 keelstone::FBUnarchiver::unarchiveObjectWithNameFromFile(
                     QStringLiteral("RootObject"), reportPath));
             ASSERT_TRUE(received);
             // userInfo() copies the job anew, so this compares contents and not identity. The key
             // arrays are compared as well, because the order is part of what this row checks.
             EXPECT_TRUE(received->isEqual(window.userInfo().get()));
             EXPECT_EQ(received->allKeys()->description(),
                       window.userInfo()->allKeys()->description());
         }},
        {"the print operations, and a format the argument does not fit",
         [&](TestJobController &window) {
             const PortRange range(freePort(), 0xFFFF);
             window.setAction(QStringLiteral("calls"));
             window.set(QStringLiteral("testReport"), reportPath);
             // One call for the tool to make: the method's name first, then its arguments.
             auto call = [](std::vector<core::Id> items) {
                 return core::Id(core::Array::with(std::move(items)));
             };
             window.job->setObjectForKey(
                 core::Id(core::Array::with({
                     call({core::str("printString:"), core::str("as it stands")}),
                     call({core::str("printLocalizedString:"), core::str("MakeIndex")}),
                     call({core::str("printLocalizedString:"), core::str("NoSuchKey")}),
                     call({core::str("printLocalizedString:argument:"),
                           core::str("Wrote %@ at last"), core::str("paper.pdf")}),
                     call({core::str("printLocalizedString:argument:"), core::str("%n%s%@%@"),
                           core::str("x")}),
                 })),
                 QStringLiteral("calls"));
             // Takes the focus away from the log first, so that the check after the run shows that
             // the start gave it back.
             window.mainWin()->makeFirstResponder(nullptr);
             runToEnd(window);
             // printString: adds no line end, so the text for "MakeIndex" follows "as it stands"
             // on the same line. The localized calls end their line, a key without a translation
             // prints as itself, and "%@" takes the argument. The fifth call leaves nothing in the
             // log.
             EXPECT_EQ(logOf(window), QStringLiteral("as it stands") +
                                          quillary::localizedString(QStringLiteral("MakeIndex")) +
                                          QStringLiteral("\nNoSuchKey\nWrote paper.pdf at last\n") +
                                          doneText());
             // "%n%s%@%@" asks for more than the one argument "x". The exception reaches the tool,
             // which writes down its name, and the job still ends with "Done".
             EXPECT_EQ(readReport(reportPath),
                       QStringLiteral("raised NSInvalidArgumentException\n"));
             // The key window's log takes the typing at once.
             EXPECT_TRUE(window.mainWin()->isKeyWindow());
             EXPECT_EQ(window.mainWin()->firstResponder(), window.textView());
             ui::testing::snapshot(window.mainWin(), QStringLiteral("quillary_job_window"));
         }},
        {"a tool that exits at once, then a second start on the same port",
         [&](TestJobController &window) {
             // Kept in a variable because the second run must print this very number, which it can
             // only do if the first job has let the port go.
             const int port = freePort();
             const PortRange range(port, 0xFFFF);
             // Text from before the start must be gone afterwards: the log expected below is the
             // closing line alone.
             window.printString(QStringLiteral("an earlier job's log"));
             runToEnd(window);
             EXPECT_EQ(logOf(window), doneText());
             EXPECT_EQ(window.button()->state(), 0);
             // The same window takes the new action because the dictionary is asked for again at
             // the second start.
             window.setAction(QStringLiteral("arguments"));
             runToEnd(window);
             EXPECT_EQ(logOf(window), QString::number(port) + doneText());
         }},
        {"Stop terminates the tool, and the old connection's disconnect prints nothing",
         [&](TestJobController &window) {
             const PortRange range(freePort(), 0xFFFF);
             window.setAction(QStringLiteral("hang"));
             window.button()->performClick(nullptr);
             // The tool's own line proves that it is connected. A click before that could stop a
             // job whose connection had nothing to lose yet.
             ASSERT_TRUE(waitUntil([&] { return logOf(window) == QStringLiteral("running\n"); }));
             EXPECT_EQ(window.button()->state(), 1);
             EXPECT_EQ(window.button()->title(), quillary::localizedString(QStringLiteral("Stop")));
             // Read while the job still runs, so the process can be followed by its number
             // whatever becomes of the task.
             const pid_t pid = window.task()->processIdentifier();
             // Held here, the old connection still hears its client go.
             const core::Ref<keelstone::FBConnection> old(window.connection());
             window.button()->performClick(nullptr);
             // There is no wait between the click and these checks: state, title and closing line
             // must be in place when performClick returns. Only the process itself may take longer
             // to go.
             EXPECT_FALSE(window.isRunning());
             EXPECT_EQ(window.button()->state(), 0);
             EXPECT_EQ(logOf(window), QStringLiteral("running\n") + doneText());
             // Both conditions are needed: the dead process alone does not show that the old
             // connection has noticed. An empty port list does, and from then on a late disconnect
             // could have printed.
             EXPECT_TRUE(waitUntil([&] { return processEnded(pid) && old->ports().empty(); }));
             ui::testing::drainRunLoop();
             // The same text as before the wait; a second "Done" from the disconnect would show
             // here.
             EXPECT_EQ(logOf(window), QStringLiteral("running\n") + doneText());
         }},
        {"a tool that kills itself",
         [&](TestJobController &window) {
             const PortRange range(freePort(), 0xFFFF);
             window.setAction(QStringLiteral("kill"));
             runToEnd(window);
             // An end by signal reads the same in the log as an ordinary exit.
             EXPECT_EQ(logOf(window), doneText());
         }},
        {"a tool missing from the bundle, then started once it is there",
         [&](TestJobController &window) {
             const int port = freePort();
             const PortRange range(port, 0xFFFF);
             // The process id keeps the name apart from the bundle's real tools and from another
             // test program running at the same time.
             const QString name =
                 QStringLiteral("Testtool%1").arg(QCoreApplication::applicationPid());
             window.set(QStringLiteral("processResource"), name);
             window.setAction(QStringLiteral("arguments"));
             {
                 // The capture has its own block, so it ends before the start that succeeds.
                 LogCapture log;
                 window.button()->performClick(nullptr);
                 EXPECT_FALSE(window.isRunning());
                 EXPECT_EQ(window.button()->state(), 0);
                 // A tool that cannot be launched is reported in the system log alone; the window
                 // gets neither a message nor "Done".
                 EXPECT_EQ(logOf(window), QString());
                 // Asserted rather than expected, since front() below needs a line to be there.
                 ASSERT_EQ(log.lines().size(), 1);
                 EXPECT_TRUE(log.lines().front().contains(name))
                     << log.lines().front().toStdString();
             }
             // Lives to the end of the row, past the tool's end. The second run uses the same
             // window and must print the same port, so the failed start has to have released it.
             const ToolLink link(name);
             runToEnd(window);
             EXPECT_EQ(logOf(window), QString::number(port) + doneText());
         }},
        {"a tool name that climbs out of the bundle starts nothing",
         [&](TestJobController &window) {
             const PortRange range(freePort(), 0xFFFF);
             // The name holds a relative path and not a plain file name. No task may exist
             // afterwards, which tells a refusal before the launch from a launch that failed.
             window.set(QStringLiteral("processResource"), QStringLiteral("../bin/sh"));
             LogCapture log;
             window.button()->performClick(nullptr);
             EXPECT_FALSE(window.isRunning());
             EXPECT_FALSE(window.task());
             EXPECT_EQ(window.button()->state(), 0);
             EXPECT_EQ(logOf(window), QString());
             EXPECT_EQ(log.lines().size(), 1);
         }},
        {"no free port up to the end of the search",
         [&](TestJobController &window) {
             // The port after the held ones need not be free, because the range stops before it:
             // with 40000 and 40001 held, the search has 40000 to 40001 and finds both taken.
             const HeldPorts held = holdPorts(2, false);
             ASSERT_EQ(held.sockets.size(), 2u);
             const PortRange range(held.first, held.first + 1);
             window.printString(QStringLiteral("an earlier job's log"));
             window.button()->performClick(nullptr);
             EXPECT_FALSE(window.isRunning());
             EXPECT_FALSE(window.task());
             EXPECT_EQ(window.button()->state(), 0);
             // The message replaces the earlier text, and no "Done" follows since no job began.
             EXPECT_EQ(logOf(window),
                       quillary::localizedString(QStringLiteral("NoFreeJobPort")) + u'\n');
             // The job is asked for once for the whole start, not again for each port tried.
             EXPECT_EQ(window.userInfoCalls, 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a row whose tool wrote nothing could read the report of a row before it.
        QFile::remove(reportPath);
        const core::Ref<TestJobController> window = openJobWindow(QStringLiteral("exit"));
        ASSERT_TRUE(window);
        c.run(*window);
        window->mainWin()->close();
    }
}

// A job window let go while its job runs (its window closed, its session gone) ends the job
// first: the tool is terminated.
TEST(SubprocessController, ClosingTheWindowTerminatesTheTool)
{
    // Declared before the window, so the range is put back only after the controller has gone.
    const PortRange range(freePort(), 0xFFFF);
    core::Ref<TestJobController> window = openJobWindow(QStringLiteral("hang"));
    ASSERT_TRUE(window);
    window->button()->performClick(nullptr);
    ASSERT_TRUE(waitUntil([&] { return logOf(*window) == QStringLiteral("running\n"); }));
    const pid_t pid = window->task()->processIdentifier();
    // A reference of its own keeps the window alive past its controller, so that its visibility
    // can still be asked below.
    const core::Ref<ui::Window> shown(window->mainWin());
    shown->close();
    ui::testing::drainRunLoop();
    // Drops the test's reference to the controller. Nobody clicks Stop here, so the end of the
    // process has to come from the controller's own going.
    window = nullptr;
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(waitUntil([&] { return processEnded(pid); }));
}

// "a" and Return reach the tool as exactly those two bytes and stay in the log; a character
// outside ASCII and a deletion send nothing; without a job the log is plain text.
TEST(SubprocessController, TypedKeysReachTheTool)
{
    const PortRange range(freePort(), 0xFFFF);
    const core::Ref<TestJobController> window = openJobWindow(QStringLiteral("echo"));
    ASSERT_TRUE(window);
    ui::Window *shown = window->mainWin();
    shown->makeFirstResponder(window->textView());
    ui::testing::typeText(shown, QStringLiteral("x"));
    // No job runs yet, so the "x" is ordinary text; the start below clears it.
    EXPECT_EQ(logOf(*window), QStringLiteral("x"));

    window->button()->performClick(nullptr);
    ASSERT_TRUE(window->isRunning());
    EXPECT_EQ(logOf(*window), QString());
    shown->makeFirstResponder(window->textView());
    // Neither this nor the Backspace may send a byte, and together they must leave the log empty
    // again, as the expected text has no trace of them.
    ui::testing::typeText(shown, QStringLiteral("é"));
    ui::testing::typeKey(shown, Qt::Key_Backspace, 0, QString(QChar(8)));
    ui::testing::typeText(shown, QStringLiteral("a"));
    // Return is typed as character 13 but reaches the tool as a line feed, 0a.
    ui::testing::typeKey(shown, Qt::Key_Return, 0, QString(QChar(13)));
    EXPECT_TRUE(waitUntil([&] { return logOf(*window).contains(QStringLiteral("echo:")); }));
    // The tool answers with the bytes it read in hex: 61 is "a" and 0a the line end. An "é" in
    // UTF-8 would have added c3 a9, and the Backspace 08.
    EXPECT_EQ(logOf(*window), QStringLiteral("a\necho:61 0a\n"));
    window->button()->performClick(nullptr);
    EXPECT_EQ(logOf(*window), QStringLiteral("a\necho:61 0a\n") + doneText());
}

// A tool that closed its input ends the relay without a word: typing goes on in the log, the
// application lives (no SIGPIPE), and the job runs on until Stop.
TEST(SubprocessController, TypingForAToolThatClosedItsInput)
{
    const PortRange range(freePort(), 0xFFFF);
    const core::Ref<TestJobController> window = openJobWindow(QStringLiteral("deaf"));
    ASSERT_TRUE(window);
    window->button()->performClick(nullptr);
    ASSERT_TRUE(waitUntil([&] { return logOf(*window) == QStringLiteral("running\n"); }));
    LogCapture log;
    window->mainWin()->makeFirstResponder(window->textView());
    // Several rounds, so that typing is also tried after the write that found the pipe closed.
    for (int i = 0; i < 3; ++i)
        ui::testing::typeText(window->mainWin(), QStringLiteral("yes"));
    EXPECT_EQ(logOf(*window), QStringLiteral("running\nyesyesyes"));
    EXPECT_TRUE(window->isRunning());
    // Losing the reader is no event for the system log, unlike the overflow in the next test.
    EXPECT_TRUE(log.lines().isEmpty());
    window->button()->performClick(nullptr);
    EXPECT_EQ(logOf(*window), QStringLiteral("running\nyesyesyes") + doneText());
}

// A paste of 1 MiB into the log of a tool that never reads returns while the pipe is full, the
// application goes on (a 50 ms timer keeps firing), more than 1 MiB waiting is dropped with
// one system-log line, and Stop still ends the job.
TEST(SubprocessController, PastingMoreThanTheToolReadsNeverBlocks)
{
    const PortRange range(freePort(), 0xFFFF);
    const core::Ref<TestJobController> window = openJobWindow(QStringLiteral("hang"));
    ASSERT_TRUE(window);
    window->button()->performClick(nullptr);
    ASSERT_TRUE(waitUntil([&] { return logOf(*window) == QStringLiteral("running\n"); }));
    const pid_t pid = window->task()->processIdentifier();

    QString text;
    const QString line =
        QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmno\n");
    while (text.size() < quillary::JobInput::Capacity)
        text += line;
    // A line has 62 characters, which do not divide 1 MiB: 16912 lines make 1048544 and one more
    // goes past it. The cut makes the text exactly Capacity long, and as it is ASCII, its bytes
    // number the same.
    text.truncate(quillary::JobInput::Capacity);
    auto pasteboard = ui::Pasteboard::generalPasteboard();
    // The types are declared before the string is set, because a pasteboard takes data only for
    // types it has been told of.
    pasteboard->declareTypesOwner({ui::StringPboardType}, nullptr);
    pasteboard->setStringForType(text, ui::StringPboardType);

    // The timer can fire only while the run loop turns, so its count shows that the application is
    // not stuck in a write.
    int fired = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();
    LogCapture log;
    window->textView()->paste(nullptr);
    // The pipe took the first part and the rest waits in the application; zero here would mean
    // that the test never filled the pipe.
    EXPECT_GT(window->pendingInputLength(), 0);
    EXPECT_TRUE(waitUntil([&] { return fired >= 3; }));
    // A paste of exactly Capacity fits, so nothing was dropped and nothing reported.
    EXPECT_TRUE(log.lines().isEmpty());
    // What waits stays within its bound: the overflow of the next two pastes is dropped.
    pasteboard->declareTypesOwner({ui::StringPboardType}, nullptr);
    // Large enough to pass the bound whatever the pipe took. If that was 64 KiB, 983040 bytes
    // wait; the first 131072 more fill up the last 65536 and lose as many, and the second paste is
    // lost whole.
    pasteboard->setStringForType(text.left(128 * 1024), ui::StringPboardType);
    window->textView()->paste(nullptr);
    window->textView()->paste(nullptr);
    EXPECT_EQ(window->pendingInputLength(), quillary::JobInput::Capacity);
    // Both pastes overflow, yet the log gets a single line.
    EXPECT_EQ(log.lines().size(), 1);

    window->button()->performClick(nullptr);
    EXPECT_FALSE(window->isRunning());
    // Stop throws away what still waits, so none of it can reach a later job.
    EXPECT_EQ(window->pendingInputLength(), 0);
    // Just the end is compared, since the pasted text stands in the log before it.
    EXPECT_TRUE(logOf(*window).endsWith(doneText()));
    EXPECT_TRUE(waitUntil([&] { return processEnded(pid); }));
}

// Text the pipe cannot take at once reaches a tool that reads it slowly whole and in order, as
// the pipe drains.
TEST(SubprocessController, WaitingInputGoesAsThePipeDrains)
{
    const PortRange range(freePort(), 0xFFFF);
    const core::Ref<TestJobController> window = openJobWindow(QStringLiteral("count"));
    ASSERT_TRUE(window);
    window->button()->performClick(nullptr);
    ASSERT_TRUE(window->isRunning());
    QByteArray sent;
    // The numbered lines make each part of the text different, so a piece lost, repeated or out of
    // order changes the digest. 400 KiB is more than a usual pipe holds and less than Capacity, so
    // the input has to wait but none is dropped.
    for (int i = 0; sent.size() < 400 * 1024; ++i)
        sent += "line " + QByteArray::number(i) + " of what was pasted into the log\n";
    auto pasteboard = ui::Pasteboard::generalPasteboard();
    pasteboard->declareTypesOwner({ui::StringPboardType}, nullptr);
    // The line with the single dot closes the input for the tool. It is not part of the size and
    // digest expected below, which are taken from sent alone.
    pasteboard->setStringForType(QString::fromLatin1(sent + ".\n"), ui::StringPboardType);
    window->textView()->paste(nullptr);
    // Checked before the run loop turns again, while the remainder still waits for the pipe to
    // drain.
    EXPECT_GT(window->pendingInputLength(), 0);
    EXPECT_TRUE(waitUntil([&] { return logOf(*window).contains(QStringLiteral("count:")); }));
    // The tool ends after its answer: "Done." may follow it in the log.
    EXPECT_TRUE(logOf(*window).contains(
        QStringLiteral("count:%1 %2\n")
            .arg(sent.size())
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(sent, QCryptographicHash::Md5).toHex()))))
        << logOf(*window).right(200).toStdString();
    EXPECT_EQ(window->pendingInputLength(), 0);
    // The tool may have ended by itself by now, and a click would then start a new job instead of
    // stopping this one.
    if (window->isRunning())
        window->button()->performClick(nullptr);
}

// A picture sent by the tool comes back as TIFF data of the same size; data that is no image
// gives empty data, and the job goes on to its end.
TEST(SubprocessController, ImagesComeBackAsTIFF)
{
    QTemporaryDir folder;
    const QString reportPath = folder.filePath(QStringLiteral("report"));
    const PortRange range(freePort(), 0xFFFF);
    const QByteArray sent[] = {ui::testing::png(40, 30), QByteArray("no image at all")};
    for (const QByteArray &bytes : sent) {
        // The second round would otherwise find the first round's picture and could not tell an
        // empty answer from none.
        QFile::remove(reportPath);
        const core::Ref<TestJobController> window = openJobWindow(QStringLiteral("image"));
        ASSERT_TRUE(window);
        window->set(QStringLiteral("testReport"), reportPath);
        window->job->setObjectForKey(core::Id(core::make<core::Data>(bytes)),
                                     QStringLiteral("imageData"));
        runToEnd(*window);
        EXPECT_EQ(logOf(*window), doneText());
        QFile file(reportPath);
        // The file must exist in both rounds: for data that is no image, the tool still gets an
        // answer and writes it down, with no bytes in it.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray tiff = file.readAll();
        if (bytes.startsWith("no image")) {
            EXPECT_TRUE(tiff.isEmpty());
        } else {
            const QImage image = QImage::fromData(tiff, "TIFF");
            // Data that cannot be decoded gives a null image of size 0 x 0, so this fails for a
            // broken answer as well as for a wrong size.
            EXPECT_EQ(image.size(), QSize(40, 30));
        }
        window->mainWin()->close();
    }
}

// A long job prints many screens of lines one by one: each line costs the same however long
// the log has grown (the end is laid out and shown, not the whole log again).
TEST(SubprocessController, PrintingCostsNoMoreAsTheLogGrows)
{
    // No job is started here: printString is called directly, so the time measured is that of the
    // log and not of a tool.
    const core::Ref<TestJobController> window = openJobWindow(QStringLiteral("exit"));
    ASSERT_TRUE(window);
    const QString line = QStringLiteral("(./paper.aux) [1{/var/lib/texmf/fonts/map/pdftex.map}]\n");
    auto print = [&](int lines) {
        // The count is captured by value because print's parameter is gone by the time the
        // returned function runs; window and line outlive it.
        return [&window, &line, lines] {
            // Both measurements share one window, so each run has to begin with an empty log.
            window->textView()->setString(QString());
            for (int i = 0; i < lines; ++i)
                window->printString(line);
        };
    };
    const double ratio = perUnitRatio(400, print(400), 3200, print(3200));
    // The longer run prints 8 times the lines. A steady cost per line gives a ratio near 1, while
    // laying out the whole log for each line would bring it towards 8; 2 leaves room for uneven
    // timing.
    EXPECT_LT(ratio, 2.0) << "per line at 3200 lines over 400 lines";
}
