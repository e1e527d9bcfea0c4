// quillary-sql: a statement shell over the database client.
//   quillary-sql [--host HOST] [--password-file FILE] DATABASE USER
// Reads FrontBase statements from standard input, each ended by ";" outside literals and
// delimited identifiers, and prints each answer. Besides statements:
//   \clob NAME TEXT   writes TEXT as a large object; ${NAME} then stands for its handle
//   \blob NAME HEX    the same for data given in hexadecimal
//   \commit  \rollback
// Exit status: 0; 1 when the database cannot be reached or the connection is lost, and,
// reading from a file or a pipe, when a statement failed; 2 for a usage error.
#include <platform/core/io/Terminal.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBBlobHandle.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/client/FBPasswordDigest.h>
#include <platform/dbclient/translator/SQLTranslator.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <cstdio>
#include <iostream>
#include <pwd.h>
#include <string>
#include <unistd.h>

using namespace dbclient;

namespace {

constexpr int StartWaitMs = 120000;

// Gives one value as its class name and its text, as in "Number 11". The content of a large object
// is read over the connection that statement() is still fetching rows from.
QString show(const core::Id &v, FBDatabaseConnection &c)
{
    if (!v)
        return QStringLiteral("nil");
    const QString cls = v->className();
    if (auto h = core::cast<FBBlobHandle>(v)) {
        if (h->isText())
            return cls + QStringLiteral(" CLOB '") + c.readCLOB(v)->string() + QLatin1Char('\'');
        return cls + QStringLiteral(" BLOB <") +
               QString::fromLatin1(c.readBLOB(v)->bytes().toHex()) + QLatin1Char('>');
    }
    return cls + QLatin1Char(' ') + v->description();
}

void printError(FBDatabaseConnection &c)
{
    std::printf("errorsFound 1\n%s\n", qPrintable(c.errorMetaData()->allErrorMessages()));
}

// The flush puts answers still in the buffer ahead of the error text when both streams end up in
// one place. The result is 1, so main() can return the call itself.
int fail(const QString &text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "quillary-sql: %s\n", qPrintable(text));
    return 1;
}

// Runs commands and statements over one connection and keeps the names of large objects for the
// whole run. After a failure the next statement still runs; nothing clears `failed`, so one early
// failure is remembered to the end.
class Shell
{
public:
    explicit Shell(core::Ref<FBDatabaseConnection> conn) : _conn(std::move(conn)) {}

    // Whether the connection is (again) usable: a server that went away is reconnected
    // to once, as a channel does.
    bool ensureConnected()
    {
        if (_conn->connected())
            return true;
        std::fprintf(stderr, "quillary-sql: the connection is down, reconnecting\n");
        return _conn->reconnect();
    }

    // A backslash command.
    void command(const QString &trimmed)
    {
        const QStringList parts = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString cmd = parts.first();
        if (cmd == QLatin1String("\\commit") || cmd == QLatin1String("\\rollback")) {
            auto m = cmd == QLatin1String("\\commit") ? _conn->commit() : _conn->rollback();
            if (m->errorsFound()) {
                printError(*_conn);
                failed = true;
            } else {
                std::printf("ok\n");
            }
        } else if ((cmd == QLatin1String("\\clob") || cmd == QLatin1String("\\blob")) &&
                   parts.size() >= 2) {
            // Taken from the line and not from `parts`, which drops empty pieces: `\clob A one
            // two` keeps both spaces in "one  two". With a name and no text the value is empty.
            const QString value = trimmed.section(QLatin1Char(' '), 2);
            if (cmd == QLatin1String("\\clob")) {
                core::Id h = _conn->writeCLOB(value);
                if (!h) {
                    printError(*_conn);
                    failed = true;
                    return;
                }
                _handles.insert(parts.at(1), core::textOf(h));
            } else {
                auto h = _conn->writeBLOB(core::Data::with(QByteArray::fromHex(value.toLatin1())));
                _handles.insert(parts.at(1), h->handle());
            }
            std::printf("handle %s\n", qPrintable(parts.at(1)));
        } else {
            // `\clob` and `\blob` without a name end here too, since the branch above asks for two
            // parts.
            std::printf("unknown command %s\n", qPrintable(cmd));
            failed = true;
        }
    }

    void statement(QString text)
    {
        // Plain text replacement over the whole statement, literals included. A name that was
        // never defined stays in the text as `${NAME}`.
        for (auto it = _handles.begin(); it != _handles.end(); ++it)
            text.replace(QStringLiteral("${") + it.key() + QLatin1Char('}'), it.value());
        core::Id batch;
        auto meta = _conn->executeDirectSQLPreFetchInto(text, 1000, &batch);
        if (meta->errorsFound()) {
            printError(*_conn);
            failed = true;
            return;
        }
        if (!meta->message().isEmpty())
            std::printf("%s\n", qPrintable(meta->message()));
        // Without a fetch handle there are no rows to print, at most a count: 1 gives "ok, 1 row",
        // 0 gives "ok, 0 rows", and a negative count is left out.
        if (!meta->fetchHandle()) {
            if (meta->rowsAffected() >= 0)
                std::printf("ok, %lld row%s\n", meta->rowsAffected(),
                            meta->rowsAffected() == 1 ? "" : "s");
            else
                std::printf("ok\n");
            return;
        }
        int count = 0;
        // The first batch came with the execution; each later one is asked for once the one before
        // is printed, and a null batch ends the loop.
        while (batch) {
            auto rows = _conn->buildRowsFrom(batch);
            for (const core::Id &row : *rows) {
                auto values = core::cast<core::Array>(row);
                QStringList shown;
                for (const core::Id &v : *values)
                    shown << show(v, *_conn);
                std::printf("%s\n", qPrintable(shown.join(QStringLiteral(" | "))));
                ++count;
            }
            batch = _conn->fetchHandle(1000, meta->fetchHandle());
        }
        _conn->cancelFetch(meta->fetchHandle());
        std::printf("(%d rows)\n", count);
    }

    bool failed = false;

private:
    core::Ref<FBDatabaseConnection> _conn;
    QHash<QString, QString> _handles;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString host = QStringLiteral("localhost");
    QString password;
    bool passwordGiven = false;
    // Each option takes two arguments, and the last two are left for DATABASE and USER: of `--host
    // H D U` the loop takes two and stops. An option without its value leaves too few, an unknown
    // one before the names too many, and both end in the usage text.
    while (args.size() > 2) {
        if (args.first() == QLatin1String("--host")) {
            host = args.at(1);
            args = args.mid(2);
        } else if (args.first() == QLatin1String("--password-file")) {
            QFile f(args.at(1));
            if (!f.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot read the password file"));
            // Only the first line counts. Its line ending is cut off, be it "\n" or "\r\n"; spaces
            // at the end stay part of the password.
            QByteArray line = f.readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            password = QString::fromUtf8(line);
            // Kept apart from the text: an empty file means no password, and must not bring up the
            // prompt.
            passwordGiven = true;
            args = args.mid(2);
        } else {
            break;
        }
    }
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: quillary-sql [--host HOST] [--password-file FILE] DATABASE USER\n");
        return 2;
    }
    const QString database = FBExecHandler::compactDatabaseName(args.at(0));
    const QString user = args.at(1).toUpper();
    if (!passwordGiven)
        password = core::readSecretLine(QStringLiteral("Password: "), true);

    auto exec = FBExecHandler::handlerForHost(host);
    if (!exec)
        return fail(FBExecHandler::errorMessage());
    const int status = exec->statusForDatabaseNamed(database);
    if (status == FBUnknownStatus)
        return fail(QStringLiteral("No database %1").arg(database));
    if (status == FBStopped && !exec->startDatabaseNamed(database))
        return fail(FBExecHandler::errorMessage());
    // Stopped is awaited as well, so a database that gives up while starting ends the wait early
    // and its reason can be asked for.
    auto running = exec->waitForStatus(database, {FBRunning, FBStopped}, StartWaitMs);
    if (!running)
        return fail(running.error());
    if (*running != FBRunning) {
        auto why = exec->request(QStringLiteral("STATUS"), {database});
        return fail(why && why->size() > 1 ? why->at(1)
                                           : QStringLiteral("The database did not start"));
    }
    auto conn =
        FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(database, host, QString());
    if (!conn)
        return fail(FBDatabaseConnection::errorMessage());
    // getpwuid() answers null when the user id has no account entry; the system user is then left
    // empty.
    passwd *pw = ::getpwuid(::getuid());
    const QString digest =
        password.isEmpty() ? QString() : FBPasswordDigest::digestPassword(password, user);
    auto session = conn->createSessionSessionUserPasswordSystemUser(
        QStringLiteral("quillary-sql"), user, digest,
        pw ? QString::fromLocal8Bit(pw->pw_name) : QString());
    if (session->errorsFound())
        return fail(conn->errorMetaData()->allErrorMessages());
    std::printf("connected to %s as %s\n", qPrintable(database), qPrintable(user));

    Shell shell(conn);
    QString pending;
    std::string raw;
    // The loop makes one pass more after the last line. With the input "VALUES(1)" and no line
    // end, the first pass finds no ";" and keeps the text; the second meets the end of input and
    // runs what is left.
    bool more = true;
    while (more) {
        more = bool(std::getline(std::cin, raw));
        if (more) {
            const QString line = QString::fromStdString(raw);
            // A backslash starts a command only between statements; inside an open literal such a
            // line is data. `pending` is trimmed for the test because the line break after the
            // last ";" stays in it.
            if (pending.trimmed().isEmpty() && line.trimmed().startsWith(QLatin1Char('\\'))) {
                pending.clear();
                if (!shell.ensureConnected())
                    return fail(QStringLiteral("The connection to the database was lost"));
                shell.command(line.trimmed());
                continue;
            }
            pending += line + QLatin1Char('\n');
        }
        // Statements end where the translation's own reading of the text says.
        SQLTranslator::Split split = SQLTranslator::splitStatements(pending);
        if (!more && !split.rest.trimmed().isEmpty())
            split.statements << split.rest.trimmed();
        // The unfinished text is scanned again from its start with the next line, so a literal or
        // comment may span lines.
        pending = split.rest;
        for (const QString &s : split.statements) {
            if (!shell.ensureConnected())
                return fail(QStringLiteral("The connection to the database was lost"));
            shell.statement(s);
        }
        // Standard output to a pipe is buffered in blocks; without this, a program that waits for
        // an answer before it sends more would wait for ever.
        std::fflush(stdout);
    }
    // Work not committed when the input ends is undone, so a script must commit what it wants to
    // keep.
    conn->rollback();
    conn->close();
    // At a terminal the user saw each failure; a script learns of them by the status.
    return shell.failed && !::isatty(0) ? 1 : 0;
}
