// The entry point of every job tool: command line, exit statuses, the exception path and the
// three print operations, through the real Typerun and a test tool served by the harness.
#include "JobToolSupport.h"

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace jobtooltest;

namespace {

core::Ref<core::Dictionary> action(const char *name)
{
    return core::Dictionary::with(
        {{QStringLiteral("action"), core::str(QString::fromLatin1(name))}});
}

// NoSuchKey has no entry here: the print case expects a missing key to come back as it is. The
// "%@" takes the argument of the call.
const QHash<QString, QString> Strings = {
    {QStringLiteral("GeneratingLaTeX"), QStringLiteral("Generating LaTeX …")},
    {QStringLiteral("FileSaveError"), QStringLiteral("Could not save “%@”.")},
    {QStringLiteral("Done"), QStringLiteral("Done.")}};

// A port bound on the loopback interface but not listening: a connection there is refused,
// and no other process can take the port while the socket lives.
class DeafPort
{
public:
    // The zeroed address asks for port 0, for which the system picks a free port; getsockname then
    // reads it back. Address and port are in network byte order, hence htonl going in and ntohs
    // coming out. If a step fails, port stays 0.
    DeafPort()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_fd >= 0 && ::bind(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::getsockname(_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~DeafPort()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    // A copy would close the same descriptor a second time.
    DeafPort(const DeafPort &) = delete;
    DeafPort &operator=(const DeafPort &) = delete;
    int port = 0;

private:
    int _fd = -1;
};

} // namespace

TEST(JobMain, ExitStatusesOfTheCommandLine)
{
    DeafPort deaf;
    // Without a bound port the refused-connection case would have nothing to test, so the test
    // stops here.
    ASSERT_NE(deaf.port, 0);
    // With no argument the tool prints its usage line and ends with 1. An argument of whatever
    // form passes that check, so "abc", the deaf port, 70000 (above the highest port, 65535) and
    // -1 all end as a failed connection: 255 and no output.
    const struct
    {
        const char *tool;
        QStringList arguments;
        int status;
        QByteArray output;
    } cases[] = {
        {"Typerun", {}, 1, "Usage: Typerun <port>\n\n"},
        {"jobtool_testtool", {}, 1, "Usage: jobtool_testtool <port>\n\n"},
        {"Typerun", {"abc"}, 255, ""},
        {"Typerun", {QString::number(deaf.port)}, 255, ""},
        {"Typerun", {"70000"}, 255, ""},
        {"Typerun", {"-1"}, 255, ""},
        {"jobtool_testtool", {"abc"}, 255, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.join(u' ').toStdString());
        // A crash or a run longer than 120000 ms leaves the status at -1, which no case expects.
        const DirectRun run = runDirectly(program(c.tool), c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.standardOutput, c.output);
    }
}

TEST(JobMain, ArgumentsAfterThePortAreIgnored)
{
    jobgate::JobRun run = jobRun(program("jobtool_testtool"), action("return"));
    // "abc" as the port gives 255 in the test above, so status 0 here shows that only the first
    // argument is read.
    run.extraArguments = {QStringLiteral("abc")};
    const jobgate::JobOutcome outcome = jobgate::runJob(run);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.transcript, QStringLiteral("returned\n\nDone"));
}

TEST(JobMain, TranscriptsOfPrintingReturningAndRaising)
{
    // In the raise case the line printed before the exception stays in the transcript; the
    // exception's description and a line feed follow it, and the status turns to 255. The job's
    // return gives 0 in the other two.
    const struct
    {
        const char *action;
        int status;
        QString transcript;
    } cases[] = {
        {"print", 0,
         QStringLiteral("Generating LaTeX …\nNoSuchKey\nCould not save “/out/output.tex”.\n"
                        "as it stands\nDone.")},
        {"return", 0, QStringLiteral("returned\n\nDone.")},
        {"raise", 255, QStringLiteral("Generating LaTeX …\nthe job failed on purpose\n\nDone.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Made anew for each case, so that output of one tool run cannot be taken for another's.
        CapturedStream output;
        jobgate::JobRun run = jobRun(program("jobtool_testtool"), action(c.action));
        run.strings = Strings;
        run.standardOutput = output.handle;
        const jobgate::JobOutcome outcome = jobgate::runJob(run);
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.transcript, c.transcript);
        // The texts above reached the transcript through the gate, so the tool's own standard
        // output has to stay empty.
        EXPECT_EQ(output.contents(), QByteArray()) << "a tool writes only its usage line";
    }
}

TEST(JobMain, TheApplicationGoneOrRefusingTheJob)
{
    // Both faults end with 255 but differ in what can still be told. After the close,
    // runJobReportingExceptions swallows the second exception and the transcript stays empty. When
    // userInfo raises, the connection still stands, so the description is printed through it.
    const struct
    {
        jobgate::Fault fault;
        QString transcript;
    } cases[] = {
        // The connection closes after userInfo: the tool's next call raises, and so does
        // its report of that; it ends long before the time-out.
        {jobgate::Fault::CloseAfterUserInfo, QString()},
        {jobgate::Fault::RaiseOnUserInfo,
         QStringLiteral("The job window has no job to give\n\nDone")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.fault));
        jobgate::JobRun run = jobRun(program("jobtool_testtool"), action("return"));
        // Long enough for a slow machine; a tool left waiting on the closed connection would run
        // into it and fail the timedOut check.
        run.timeoutMilliseconds = 120000;
        run.fault = c.fault;
        const jobgate::JobOutcome outcome = jobgate::runJob(run);
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.status, 255);
        EXPECT_EQ(outcome.transcript, c.transcript);
    }
}
