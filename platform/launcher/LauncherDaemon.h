#pragma once

#include <platform/launcher/LauncherExport.h>

#include <platform/core/runtime/Result.h>

#include <QString>

#include <memory>

namespace launcher {

// The launcher of one host: creates, starts, stops, deletes and locates the host's
// databases, one server cluster each, and tells its clients of every status change.
// It serves a local socket (clients of its own account and root only) and, when told to
// listen, TCP clients, whose start, create and delete need the launcher password.
// Single-threaded: one poll loop over the sockets, the processes it waits for and a
// signal pipe.
class LAUNCHER_EXPORT LauncherDaemon
{
public:
    struct Options
    {
        QString socketPath;
        QString dataFolder;
        QString listenAddress; // "addr:port" (port 0: any free one); empty: local only
        QString runAs;         // account of the servers when the launcher runs as root
        QString binFolder;     // the server's programs
        int portBase = 54320;
        bool testMode = false; // no disk syncs: fast, and only for throw-away databases
        int kitVersion = 0;    // test mode only: new databases get the kit up to this version
        bool daemon = false;
        // Told "ready <tcp port>" once the launcher serves (then closed); closed without a
        // word when it cannot.
        int readyFd = -1;
        QString crashAt; // test mode only: the step of a create at which the launcher dies
    };

    explicit LauncherDaemon(Options options);
    ~LauncherDaemon();

    // Sets up folders and sockets; an error text when that fails.
    core::Result<void> start();
    // Serves until SIGTERM/SIGINT, then stops the servers it runs. Answers the exit code.
    int run();

    // The defaults of the options from the environment and the account.
    static Options defaultOptions();

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace launcher
