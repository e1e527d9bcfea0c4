#pragma once

#include <interfacekit/PaneloreExport.h>

#include <interfacekit/views/FBItemViewItemProtocol.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>

#include <QString>

#include <functional>

namespace core {
class Notification;
}

namespace dbclient {
class FBExecHandler;
}

namespace keelstone {
class FBDatabaseChannel;
}

namespace panelore {

class FBConnectionController;

// Posted with the database controller as object whenever its status was read anew or
// reported by the launcher.
inline const QString FBMDatabaseStatusChangedNotification =
    QStringLiteral("FBMDatabaseStatusChangedNotification");

// One database on one host: its status as the launcher reports it (-1 unknown, 0 stopped,
// 1 starting, 2 running, 3 stopping), starting, stopping and deleting it, its system
// channel, and the sessions open on it, which it owns. The status changes through the
// waits below, updateStatus and the launcher's status broadcasts; a status of 0 however it
// arrives closes every session on the database. It is an item of the database icon window.
//
// Sessions are made from the class name the application sets (setConnectionController
// ClassName), a registered subclass of FBConnectionController, and kept only when they read
// their model. The waits sleep one second on the main thread between status checks (at
// most 10 for a start, 5 for a stop); broadcasts that arrive meanwhile are handled after.
class PANELORE_EXPORT FBDatabaseController : public core::Object, public FBItemViewItemProtocol
{
    CORE_OBJECT(FBDatabaseController)
public:
    FBDatabaseController();
    ~FBDatabaseController() override;

    static void setConnectionControllerClassName(const QString &name);
    [[nodiscard]] static QString connectionControllerClassName();

    // The controller of a (compacted) database name on the host; nil when the host has no
    // launcher (Panelore message 7 shown), when the launcher does not know the name and
    // `create` is NO, or when the launcher refuses to create it (even with the host's
    // launcher password, which is then forgotten and Panelore message 3 collected).
    static core::Ref<FBDatabaseController>
    initWithHostDatabaseOptionsCreateIfNotExisting(const QString &host, const QString &database,
                                                   const QString &options, bool create);
    // A database reached by host and port alone: no name, status 2, no launcher.
    static core::Ref<FBDatabaseController>
    initWithHostPortOptions(const QString &host, const QString &port, const QString &options);

    // YES when the launcher accepted a start (a database it does not know is created);
    // NO for a database that is starting, running or stopping.
    bool startDatabase();
    // YES once the database runs.
    bool startDatabaseAndWait();
    // Stops the database through the system channel; YES once it is stopped. Panelore
    // message 4 is shown when it does not stop in time.
    bool stopDatabase();
    // Closes the sessions, stops the database and deletes it; YES when it is gone, and then
    // it is no longer monitored.
    bool deleteDatabase();

    // The first session of the system user; nil when none is open.
    [[nodiscard]] core::Ref<FBConnectionController> systemConnection() const;
    // A channel of the system user: the system session's own, else a new one after the
    // login panel (forced to "_SYSTEM") was confirmed; nil when cancelled or refused.
    core::Ref<keelstone::FBDatabaseChannel> databaseChannel();

    // A new session of the application's class, its main window shown; without a class
    // name the message "ConnectionControllerClass has not been set yet!" is shown.
    core::Ref<FBConnectionController> newConnectionController();
    // A new session of the named class (nil for a name that is no registered session
    // class): asks first when sessions are open already, logs in, reads the model, and
    // keeps it in the list only when all of that worked.
    core::Ref<FBConnectionController> newConnectionControllerOfClassNamed(const QString &name);
    // The session leaves (its database controller is cleared).
    void removeConnectionController(FBConnectionController *controller);
    void removeAllConnectionControllers();
    [[nodiscard]] const core::Ref<core::MutableArray> &connectionControllers() const
    {
        return _connectionControllers;
    }
    // Every session shuts down; the list is emptied.
    void shutdown();
    void databaseStopped();

    [[nodiscard]] const core::Ref<dbclient::FBExecHandler> &execHandler() const { return _exec; }
    [[nodiscard]] const QString &host() const { return _host; }
    [[nodiscard]] const QString &database() const { return _database; }
    [[nodiscard]] const QString &port() const { return _port; }
    [[nodiscard]] const QString &options() const { return _options; }
    void setOptions(const QString &options) { _options = options; }
    [[nodiscard]] int status() const { return _status; }
    [[nodiscard]] bool isRunning() const { return _status == 2; }
    [[nodiscard]] bool isStopped() const { return _status == 0; }
    // Reads the status from the launcher and stores it (0 closes the sessions), then posts
    // FBMDatabaseStatusChangedNotification.
    void updateStatus();
    // A launcher broadcast "x$100$host$name$status...": acted on only for this controller's
    // host (as the launcher handler names it) and compacted name.
    void receiveFBExecBroadcast(const core::Ref<core::Notification> &notification);

    // The icon window's item: "database\nhost", the status image, a new session.
    QString itemTitle() override;
    core::Ref<ui::Image> itemImage() override;
    void itemDoubleClicked() override;

    // The pause between two status checks: one second on the main thread. The observer
    // (tests count the checks with it) is told before each pause; answers the one it
    // replaces.
    static void pauseBetweenStatusChecks();
    using PauseObserver = std::function<void()>;
    static PauseObserver setPauseObserver(PauseObserver observer);

private:
    // Starts with the options; when refused, again with the host's launcher password.
    bool startWithOptions(const QString &options);
    void observeBroadcasts();
    void storeStatus(int status);

    QString _host;
    QString _database;
    QString _port;
    QString _options;
    core::Ref<dbclient::FBExecHandler> _exec; // the client's handler of the host, shared
    int _status = -1;
    core::Ref<core::MutableArray> _connectionControllers;
    bool _observing = false;
};

} // namespace panelore
