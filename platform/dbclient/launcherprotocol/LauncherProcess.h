#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/io/Task.h>
#include <platform/core/runtime/Result.h>
#include <platform/core/values/Dictionary.h>

#include <QString>
#include <QStringList>

#include <csignal>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace dbclient {

// A launcher daemon started by this process. It gets "--ready-fd N" after its arguments
// and writes "ready <TCP port>" on that descriptor once it serves; it closes it unsaid when
// it gives up.
class DBCLIENT_EXPORT LauncherProcess
{
public:
    struct Options
    {
        // The host's launcher, which outlives the program that started it: a session of
        // its own, its standard streams on /dev/null. Otherwise it is a child that gets
        // SIGTERM when this process ends, and one that does not serve is ended.
        bool detached = false;
        // Its whole environment (texts to texts); nil: this process's.
        core::Ref<core::Dictionary> environment;
        // The account it runs as; none: this process's.
        std::optional<std::pair<uid_t, gid_t>> account;
        // How long it may take to serve.
        int waitMs = 120000;
    };

    // Starts `program` with `arguments` and waits until it serves. Fails when it cannot be
    // started, gives up (the text says how it ended) or does not serve in time.
    static core::Result<LauncherProcess> start(const QString &program, const QStringList &arguments,
                                               const Options &options);

    [[nodiscard]] pid_t pid() const;
    // The TCP port it listens on; 0 without "--listen".
    [[nodiscard]] int tcpPort() const { return _tcpPort; }
    // Sends `signal` while it runs and waits until it has ended.
    void stop(int signal = SIGTERM);

private:
    LauncherProcess(core::Ref<core::Task> task, int tcpPort);

    core::Ref<core::Task> _task;
    int _tcpPort = 0;
};

} // namespace dbclient
