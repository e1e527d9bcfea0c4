// quillary-jobgate: runs a job tool as the application's job window does and prints what its
// log would show.
//
//   quillary-jobgate [--job FILE] [--database NAME --user USER [--password-file F]]
//                    [--host HOST] [--strings FILE] [--stdin FILE] [--keep-stdin]
//                    [--timeout S] TOOL
//
// The job is "userDefaults" (the application's factory settings) with the database's "model"
// when one is named, and the entries of the property-list file on top. --stdin is typed into
// the log once the tool has connected (at most 64 KiB, what the pipe holds). Exit status: the
// tool's; 124 after the time-out, which kills the tool's process group; 2 on a usage error or an
// unreadable file.
#include "JobDictionaries.h"
#include "JobGate.h"

#include <persistence/model/FBModel.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

constexpr qsizetype MaxTyped = 65536;

int usage(const QString &why)
{
    std::fprintf(stderr, "quillary-jobgate: %s\n", why.toLocal8Bit().constData());
    std::fputs("usage: quillary-jobgate [--job FILE] [--database NAME --user USER "
               "[--password-file F]] [--host HOST] [--strings FILE] [--stdin FILE] "
               "[--keep-stdin] [--timeout S] TOOL\n",
               stderr);
    return 2;
}

bool readFile(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);

    QString jobFile, database, user, passwordFile, host = QStringLiteral("localhost"), strings,
                                                   typedFile;
    jobgate::JobRun run;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--keep-stdin")) {
            run.keepStandardInput = true;
            continue;
        }
        if (args.isEmpty())
            return usage(option + QStringLiteral(" needs a value"));
        const QString value = args.takeFirst();
        if (option == QLatin1String("--job"))
            jobFile = value;
        else if (option == QLatin1String("--database"))
            database = value;
        else if (option == QLatin1String("--user"))
            user = value;
        else if (option == QLatin1String("--password-file"))
            passwordFile = value;
        else if (option == QLatin1String("--host"))
            host = value;
        else if (option == QLatin1String("--strings"))
            strings = value;
        else if (option == QLatin1String("--stdin"))
            typedFile = value;
        else if (option == QLatin1String("--timeout")) {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            if (!ok || seconds <= 0)
                return usage(QStringLiteral("--timeout needs a number of seconds"));
            run.timeoutMilliseconds = int(seconds * 1000);
        } else
            return usage(QStringLiteral("unknown option ") + option);
    }
    if (args.size() != 1)
        return usage(QStringLiteral("one tool expected"));
    if (database.isEmpty() != user.isEmpty())
        return usage(QStringLiteral("--database and --user go together"));
    run.tool = args.first();

    auto job = core::MutableDictionary::with();
    job->setObjectForKey(core::Id(jobgate::factoryUserDefaults()), QStringLiteral("userDefaults"));
    if (!database.isEmpty()) {
        QByteArray password;
        if (!passwordFile.isEmpty() && !readFile(passwordFile, &password))
            return usage(QStringLiteral("cannot read the password file"));
        const qsizetype end = password.indexOf('\n');
        if (end >= 0)
            password.truncate(end);
        job->setObjectForKey(core::Id(jobgate::archivedModel(jobgate::jobModel(
                                 host, database, user, QString::fromUtf8(password)))),
                             QStringLiteral("model"));
    }
    if (!jobFile.isEmpty()) {
        auto overrides = jobgate::readJobFile(jobFile);
        if (!overrides)
            return usage(jobFile + QStringLiteral(": ") + overrides.error());
        jobgate::applyOverrides(*job, **overrides);
    }
    run.job = job;
    if (!strings.isEmpty())
        run.strings = jobgate::readStringTable(strings);
    if (!typedFile.isEmpty() && !readFile(typedFile, &run.typed))
        return usage(QStringLiteral("cannot read ") + typedFile);
    // Typed text goes into the pipe at once; more than it holds would wait for a reader.
    if (run.typed.size() > MaxTyped)
        return usage(QStringLiteral("--stdin takes at most 64 KiB"));

    const jobgate::JobOutcome outcome = jobgate::runJob(run);
    std::fputs(outcome.transcript.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (outcome.timedOut) {
        std::fputs("quillary-jobgate: timed out; the tool's process group was killed\n", stderr);
        return 124;
    }
    return outcome.status < 0 ? 255 : outcome.status;
}
