// quillary-launcher: the command-line client of a host's launcher.
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/Terminal.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBPasswordDigest.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using dbclient::FBExecHandler;

namespace {

// Two minutes, in milliseconds. Start and stop each pass it to their own waitForStatus call;
// create does not use it.
constexpr int WaitMs = 120000;

// Printed with fputs, not as a format, so a percent sign added here would need no escaping. --help
// sends it to stdout with exit code 0, usage() to stderr with 2.
const char *Usage =
    "usage: quillary-launcher [--host HOST[:PORT]] [--password-file FILE] COMMAND\n"
    "  list                      the databases and their status\n"
    "  status NAME               a database's status\n"
    "  create NAME [-rlpriv]     makes a database and starts it\n"
    "  start NAME                starts a stopped database\n"
    "  stop NAME [--user USER]   stops a database (the system user's password)\n"
    "  delete NAME               deletes a stopped database\n"
    "  watch                     prints the launcher's broadcasts\n"
    "  set-password              sets the launcher password (here only)\n"
    "Passwords come from the file, else from standard input. Over the network, start,\n"
    "create and delete need the launcher password; stop always needs the password of the\n"
    "system user (empty for none).\n";

// Returns 2, so a caller can write "return usage()" and a script can tell a bad command line from
// an operation that failed, which gives 1.
int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}

// Reports on stderr, which keeps stdout for results, and returns the exit code 1 for the caller to
// pass on.
int fail(const QString &text)
{
    std::fprintf(stderr, "quillary-launcher: %s\n", qPrintable(text));
    return 1;
}

// The switch has no default: a number outside the five statuses, which a reply parsed from text
// may hold, falls through to the last line and reads as unknown.
QString statusName(int status)
{
    switch (status) {
    case dbclient::FBUnknownStatus:
        return QStringLiteral("unknown");
    case dbclient::FBStopped:
        return QStringLiteral("stopped");
    case dbclient::FBStarting:
        return QStringLiteral("starting");
    case dbclient::FBRunning:
        return QStringLiteral("running");
    case dbclient::FBStopping:
        return QStringLiteral("stopping");
    }
    return QStringLiteral("unknown");
}

void printStatus(int status)
{
    std::printf("%d %s\n", status, qPrintable(statusName(status)));
}

// What main gathers from the command line before run() acts on it. The name stays empty for verbs
// that take none, and words holds only the dash options of create and start.
struct Command
{
    QString host = QStringLiteral("localhost");
    QString passwordFile;
    QString name;
    QStringList words;
    QString user = QStringLiteral("_SYSTEM");
};

// A password: the first line of the password file, else a line of standard input.
core::Result<QString> password(const Command &cmd, const QString &prompt)
{
    if (cmd.passwordFile.isEmpty())
        return core::readSecretLine(prompt);
    QFile f(cmd.passwordFile);
    if (!f.open(QIODevice::ReadOnly))
        return core::fail(QStringLiteral("Cannot read the password file %1").arg(cmd.passwordFile));
    // readLine keeps the line end, so it is cut off here: "secret\r\n" becomes "secret". Spaces
    // stay part of the password, and an empty file gives an empty password, not an error.
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The launcher password when the launcher is reached over the network; none locally.
core::Result<QString> launcherPassword(const Command &cmd, FBExecHandler &h)
{
    // Locally nobody is prompted and no password file is opened; the result is a null string that
    // still counts as success.
    if (h.isLocal())
        return QString();
    auto pw = password(cmd, QStringLiteral("Launcher password: "));
    if (pw && pw->isEmpty())
        return QStringLiteral(""); // sent as given: the launcher judges it
    return pw;
}

// Why a database's last start failed, as the launcher kept it.
QString failureOf(FBExecHandler &h, const QString &name)
{
    // The reply holds the status first and, when there is one, the reason second. A failed request
    // or a reply of one element gives the general text instead, so the caller has something to
    // print in either case.
    auto s = h.request(QStringLiteral("STATUS"), {name});
    return s && s->size() > 1 ? s->at(1) : QStringLiteral("The database did not start");
}

// Carries out one verb and returns the process's exit code. A verb that matches no branch ends up
// in watch, so main must have checked it first; a new verb needs both its branch here and its
// place in main's lists.
int run(const QString &verb, const Command &cmd, FBExecHandler &h, QCoreApplication &app)
{
    if (verb == QLatin1String("list")) {
        auto r = h.request(QStringLiteral("LIST"), {});
        if (!r)
            return fail(r.error());
        // The reply is flat, name and status in turn: A, 2, B, 0 gives two lines. Testing i + 1
        // keeps a name without a status at the end from being read past the list.
        for (qsizetype i = 0; i + 1 < r->size(); i += 2)
            std::printf("%s\t%s\t%s\n", qPrintable(r->at(i)), qPrintable(r->at(i + 1)),
                        qPrintable(statusName(r->at(i + 1).toInt())));
        return 0;
    }
    if (verb == QLatin1String("status")) {
        auto r = h.request(QStringLiteral("STATUS"), {cmd.name});
        if (!r)
            return fail(r.error());
        // value(0) gives an empty string when the reply is empty, where at(0) would be out of
        // range; toInt then makes it 0.
        const int status = r->value(0).toInt();
        printStatus(status);
        // An unknown database still gets its status line, but the exit code 1 lets a script test
        // for existence.
        return status == dbclient::FBUnknownStatus ? 1 : 0;
    }
    if (verb == QLatin1String("create")) {
        // Checked before the password is asked for, so nobody types one for a name that is taken.
        if (h.statusForDatabaseNamed(cmd.name) != dbclient::FBUnknownStatus)
            return fail(QStringLiteral("The database %1 exists").arg(cmd.name));
        auto pw = launcherPassword(cmd, h);
        if (!pw)
            return fail(pw.error());
        // Create and start share one handler call, and the leading -create is what sets them
        // apart: with -rlpriv the text sent is "-create -rlpriv".
        QStringList options = cmd.words;
        options.prepend(QStringLiteral("-create"));
        if (!h.startDatabaseNamedWithOptionsFbexecPassword(cmd.name, options.join(QLatin1Char(' ')),
                                                           h.isLocal() ? QString() : *pw))
            return fail(FBExecHandler::errorMessage());
        printStatus(h.statusForDatabaseNamed(cmd.name));
        return 0;
    }
    if (verb == QLatin1String("start")) {
        if (h.statusForDatabaseNamed(cmd.name) == dbclient::FBUnknownStatus)
            return fail(QStringLiteral("No database %1").arg(cmd.name));
        auto pw = launcherPassword(cmd, h);
        if (!pw)
            return fail(pw.error());
        if (!h.startDatabaseNamedWithOptionsFbexecPassword(
                cmd.name, cmd.words.join(QLatin1Char(' ')), h.isLocal() ? QString() : *pw))
            return fail(FBExecHandler::errorMessage());
        // Stopped ends the wait as well as running: a start that fails is then reported at once
        // instead of after the full two minutes.
        auto s = h.waitForStatus(cmd.name, {dbclient::FBRunning, dbclient::FBStopped}, WaitMs);
        if (!s)
            return fail(s.error());
        printStatus(*s);
        // The status line has already gone to stdout; the reason follows on stderr, with exit code
        // 1.
        if (*s != dbclient::FBRunning)
            return fail(failureOf(h, cmd.name));
        return 0;
    }
    if (verb == QLatin1String("stop")) {
        // Calls password() directly, not launcherPassword(), because stopping needs the database
        // user's password even on the local host.
        auto pw = password(cmd, QStringLiteral("Password of %1: ").arg(cmd.user));
        if (!pw)
            return fail(pw.error());
        // The digest is made from password and user name together. An empty password is passed on
        // as a null string, not as the digest of an empty text.
        const QString digest =
            pw->isEmpty() ? QString() : dbclient::FBPasswordDigest::digestPassword(*pw, cmd.user);
        auto r = h.stopDatabase(cmd.name, cmd.user, digest);
        if (!r)
            return fail(r.error());
        // The server shuts down after the reply: a command that follows finds it stopped.
        auto s = h.waitForStatus(cmd.name, {dbclient::FBStopped}, WaitMs);
        if (!s)
            return fail(s.error());
        printStatus(*s);
        return 0;
    }
    if (verb == QLatin1String("delete")) {
        auto pw = launcherPassword(cmd, h);
        if (!pw)
            return fail(pw.error());
        if (!h.deleteDatabaseNamedFbexecPassword(cmd.name, h.isLocal() ? QString() : *pw))
            return fail(FBExecHandler::errorMessage());
        // The name is gone after a successful delete, so the unknown status is printed without
        // asking the launcher again.
        printStatus(dbclient::FBUnknownStatus);
        return 0;
    }
    if (verb == QLatin1String("set-password")) {
        auto pw = password(cmd, QStringLiteral("New launcher password: "));
        if (!pw)
            return fail(pw.error());
        // Refused before any request is made, so the current launcher password stays as it is.
        if (pw->isEmpty())
            return fail(QStringLiteral("The launcher password must not be empty"));
        auto r = h.setLauncherPassword(*pw);
        if (!r)
            return fail(r.error());
        return 0;
    }
    // watch
    core::NotificationCenter::defaultCenter()->addObserver(
        &app, FBExecHandler::FBExecBroadcastNotification(), nullptr,
        [](const core::Ref<core::Notification> &n) {
            std::printf("%s\n", qPrintable(core::textOf(n->object())));
            // Output to a pipe or file is buffered in blocks; without the flush a reader would see
            // broadcasts late and in batches.
            std::fflush(stdout);
        });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    core::Log::setProcessName(QStringLiteral("quillary-launcher"));
    QStringList args = app.arguments().mid(1);
    Command cmd;
    // Everything is read before the launcher is reached: a usage error starts none.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        // --help is tested first because it alone takes no value. For the others an empty list
        // means the value is missing, and takeFirst must not be called on it.
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (args.isEmpty())
            return usage();
        if (option == QLatin1String("--host"))
            cmd.host = args.takeFirst();
        else if (option == QLatin1String("--password-file"))
            cmd.passwordFile = args.takeFirst();
        else
            return usage();
    }
    if (args.isEmpty())
        return usage();
    const QString verb = args.takeFirst();
    static const QStringList named = {QStringLiteral("status"), QStringLiteral("create"),
                                      QStringLiteral("start"), QStringLiteral("stop"),
                                      QStringLiteral("delete")};
    static const QStringList bare = {QStringLiteral("list"), QStringLiteral("watch"),
                                     QStringLiteral("set-password")};
    if (named.contains(verb)) {
        if (args.isEmpty())
            return usage();
        cmd.name = args.takeFirst();
        // Recognised only as exactly two words after the name. A lone --user stays in args and is
        // turned down by the loop below, since stop takes no options.
        if (verb == QLatin1String("stop") && args.size() == 2 &&
            args.first() == QLatin1String("--user")) {
            cmd.user = args.at(1).toUpper();
            // Emptied so that the loop below does not reject the words just used.
            args.clear();
        }
        const bool takesOptions = verb == QLatin1String("create") || verb == QLatin1String("start");
        for (const QString &w : args) {
            if (!takesOptions || !w.startsWith(QLatin1Char('-')))
                return usage();
            // A typing error must not make a database other than the one asked for.
            if (w != QLatin1String("-rlpriv")) {
                std::fprintf(stderr, "quillary-launcher: Unknown option %s\n", qPrintable(w));
                return 2;
            }
        }
        cmd.words = args;
    } else if (!bare.contains(verb) || !args.isEmpty()) {
        return usage();
    }
    // The setting is static, not tied to one handler, and is made before the handler is obtained.
    // The other verbs leave it alone.
    if (verb == QLatin1String("watch"))
        FBExecHandler::setIgnoreBroadcasts(false);
    auto h = FBExecHandler::handlerForHost(cmd.host);
    if (!h)
        return fail(FBExecHandler::errorMessage());
    return run(verb, cmd, *h, app);
}
