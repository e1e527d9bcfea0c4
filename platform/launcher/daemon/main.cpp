/*
 * Turns the command line into the launcher daemon's options, starts the daemon and hands control
 * to its run loop. Defaults are filled in first and each argument overwrites one of them, so the
 * last of a repeated option wins. The combinations are checked before the daemon object exists. A
 * bad command line ends with 2, a failed start with 1, and otherwise the exit code is whatever
 * run() returns.
 */
#include <platform/core/runtime/Log.h>
#include <platform/launcher/LauncherDaemon.h>

#include <QCoreApplication>
#include <QString>

#include <cstdio>

namespace {

void usage()
{
    std::fprintf(
        stderr,
        "usage: quillary-launcherd [--socket PATH] [--data FOLDER] [--listen ADDR:PORT]\n"
        "                          [--run-as ACCOUNT] [--port-base N] [--test] [--daemon]\n"
        "                          [--test-kit-version N] [--test-crash-at STEP] [--ready-fd N]\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    core::Log::setProcessName(QStringLiteral("quillary-launcherd"));
    launcher::LauncherDaemon::Options o = launcher::LauncherDaemon::defaultOptions();
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Fetches the value after an option and moves i onto it, so the loop's own step passes
        // over it: with --data at 1, it returns argument 2 and the loop goes on at 3. When nothing
        // follows, it prints the usage and ends the process.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                usage();
                std::exit(2);
            }
            return args.at(++i);
        };
        if (a == QLatin1String("--socket"))
            o.socketPath = value();
        else if (a == QLatin1String("--data"))
            o.dataFolder = value();
        else if (a == QLatin1String("--listen"))
            o.listenAddress = value();
        else if (a == QLatin1String("--run-as"))
            o.runAs = value();
        else if (a == QLatin1String("--port-base"))
            o.portBase = value().toInt();
        else if (a == QLatin1String("--test"))
            o.testMode = true;
        else if (a == QLatin1String("--test-kit-version"))
            o.kitVersion = value().toInt();
        else if (a == QLatin1String("--test-crash-at"))
            o.crashAt = value();
        else if (a == QLatin1String("--ready-fd"))
            o.readyFd = value().toInt();
        else if (a == QLatin1String("--daemon"))
            o.daemon = true;
        else {
            usage();
            return 2;
        }
    }
    // Databases of an older kit, and launchers that die on purpose, only in tests.
    if ((o.kitVersion != 0 && (!o.testMode || o.kitVersion < 1)) ||
        (!o.crashAt.isEmpty() && !o.testMode)) {
        // A kit version of 0 counts as not given and passes; -1 is refused even with --test.
        usage();
        return 2;
    }
    // Set before the daemon is built and started, so a start error below is already logged in the
    // chosen mode.
    core::Log::setDaemon(o.daemon);
    launcher::LauncherDaemon daemon(o);
    auto started = daemon.start();
    if (!started) {
        core::Log::error(started.error());
        return 1;
    }
    return daemon.run();
}
