#pragma once

// The launcher's databases and the processes that serve them: creating a cluster,
// starting, stopping and deleting it, taking over a server left by an earlier launcher,
// and watching every process it depends on through its whole life.
#include "LauncherSetup_p.h"

#include <platform/core/runtime/Result.h>

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

#include <sys/types.h>

namespace launcher {

enum Status
{
    Unknown = -1,
    Stopped = 0,
    Starting = 1,
    Running = 2,
    Stopping = 3
};

// A request that is answered when a long operation ends.
struct Waiter
{
    int client;
    QString id;
};

// What the servers tell the rest of the launcher.
class ServerEvents
{
public:
    virtual ~ServerEvents() = default;
    virtual void statusChanged(const QString &name, int status, int port) = 0;
    virtual void answer(const Waiter &w, const core::Result<QStringList> &result) = 0;
};

// A process the launcher waits for, its own child or not (a server it took over): a
// process descriptor tells when it ends.
struct Process
{
    pid_t pid = 0;
    int fd = -1; // pidfd
    bool child = false;
    [[nodiscard]] bool running() const { return pid > 0; }
};

class ServerProcesses
{
public:
    struct Config
    {
        QString dataFolder;
        QString socketFolder; // the servers' sockets
        QString binFolder;
        QString hostName;
        Account account;
        bool network = false;
        QString listenAddress; // with network: the launcher's own address; 0.0.0.0 is all
        bool testMode = false;
        int kitVersion = 0;
        int portBase = 54320;
        QString crashAt; // test mode: the step of a create at which the launcher dies
    };

    ServerProcesses(Config config, ServerEvents &events);
    ~ServerProcesses();
    ServerProcesses(const ServerProcesses &) = delete;
    ServerProcesses &operator=(const ServerProcesses &) = delete;

    // Reads the databases of the data folder: half-made ones (and what still works on
    // them) are removed, servers left running are taken over.
    void load();

    [[nodiscard]] bool knows(const QString &name) const { return _dbs.count(name) > 0; }
    [[nodiscard]] int status(const QString &name) const;
    // Why the last create or start of a database failed; empty after a good start.
    [[nodiscard]] QString failure(const QString &name) const;
    // Names and statuses, in name order.
    [[nodiscard]] QStringList list() const;
    // The database on a port, or "".
    [[nodiscard]] QString nameOnPort(int port) const;
    [[nodiscard]] int port(const QString &name) const;
    [[nodiscard]] QString databasePassword(const QString &name) const;

    // Makes a database; the waiter hears when it runs (or why not).
    core::Result<void> create(const QString &name, const QStringList &options, const Waiter &w);
    // Starts a stopped database (a database being made: the waiter waits for it).
    core::Result<int> start(const QString &name, const Waiter &w, bool *answerLater);
    // Stops a running database whose stop the caller proved (see ServerBootstrap).
    core::Result<int> stop(const QString &name, quint32 key1, quint32 key2);
    core::Result<void> remove(const QString &name);

    // The process descriptors to watch, and what to do when one is readable.
    [[nodiscard]] std::vector<int> watched() const;
    void processEnded(int fd);
    // Periodic work: readiness of starting servers, deadlines. Its interval in ms.
    void tick();
    [[nodiscard]] int tickInterval() const;
    void forgetClient(int client);
    // Stops every server (taken over ones too) and what runs for a create; waits for them.
    void shutdown();

private:
    enum class Step
    {
        None,
        InitDb,      // a create: initdb runs
        Certificate, // openssl makes the server's certificate
        Starting,    // the server runs, not yet ready
        Placing,     // a create: the finished cluster's server stops before it is moved
        Stopping,
        Draining // the server died: its processes are still going away
    };

    struct Database
    {
        QString name;
        int port = 0;
        QStringList options;
        bool rlpriv = false;
        QString created;
        QString databasePassword; // digest, when one is set
        Status status = Stopped;
        Process server;
        Process helper; // initdb, openssl
        Step step = Step::None;
        bool creating = false;
        bool justMade = false; // its kit is the one it was made with
        qint64 deadline = 0;
        int shmId = -1;
        int portRetries = 0;
        qint64 logFrom = 0; // where the log of the current step begins
        QString failure;
        std::vector<Waiter> waiters;
    };

    QString finalFolder(const QString &name) const;
    QString newFolder(const QString &name) const;
    QString folderOf(const Database &db) const;
    QString pgData(const Database &db) const { return folderOf(db) + QStringLiteral("/pgdata"); }

    void setStatus(Database &db, Status s);
    void finish(Database &db, const core::Result<QStringList> &result);
    void failOperation(Database &db, const QString &why, bool withLog = false);
    void dropUnfinished(Database &db);
    void endHelper(Database &db);
    void crashHere(const char *point) const;

    bool portFree(int port, const QString &forName) const;
    int allocatePort(const QString &forName) const;
    void removeStaleLock(int port) const;
    bool writeServerConfig(const Database &db) const;
    bool saveState(const Database &db, const QString &folder) const;
    core::Result<void> beginStart(Database &db);
    core::Result<void> spawnServer(Database &db);
    void serverReady(Database &db);
    void serverEnded(Database &db, int waitStatus);
    void helperEnded(Database &db, int waitStatus);
    void place(Database &db);
    void beginStop(Database &db);
    void drained(Database &db);

    Process spawn(const QString &program, const QStringList &args, const QString &logFile) const;
    void endLeftovers(const QString &folder) const;
    void takeOver(Database &db);

    Config _c;
    ServerEvents &_events;
    std::map<QString, Database> _dbs;
};

// A process descriptor for a process that runs; nothing when it does not (or is a zombie).
Process watchProcess(pid_t pid, bool child);
void closeProcess(Process &p);

} // namespace launcher
