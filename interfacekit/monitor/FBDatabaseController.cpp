/*
 * Follows one database through a status number and acts on it: starting, stopping, deleting, and
 * opening or closing sessions. Where there is a launcher handler, the status comes from direct
 * queries or from broadcasts, and both meet in storeStatus, which closes the sessions of a stopped
 * database before it posts the change. Starting goes through the launcher, while stopping and
 * deleting need a system channel, taken from an open system session or made after a login panel. A
 * refused start, channel or file removal is tried once more with the host's launcher password,
 * which is forgotten when that fails too. Several methods hold a reference to the controller
 * itself, so that it outlives the sessions and panels they deal with.
 */
#include "FBDatabaseController.h"

#include "FBDatabasesManager.h"
#include "FBHostController.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/extensions/FBImageExtension.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/session/ConnectController.h>
#include <interfacekit/session/FBConnectionController.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/graphics/Image.h>

#include <platform/dbclient/client/FBDatabaseStatus.h>
#include <platform/dbclient/client/FBExecHandler.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

#include <chrono>
#include <thread>

namespace panelore {

using dbclient::FBExecHandler;
using keelstone::FBErrorManager;

CORE_DEFINE_CLASS(FBDatabaseController, core::Object, "FBDatabaseController")
{
    c.classMethod("setConnectionControllerClassName:", [](const QString &name) {
        FBDatabaseController::setConnectionControllerClassName(name);
    });
    c.method("host", &FBDatabaseController::host);
    c.method("database", &FBDatabaseController::database);
    c.method("port", &FBDatabaseController::port);
    c.method("status", &FBDatabaseController::status);
    c.method("isRunning", &FBDatabaseController::isRunning);
    c.method("isStopped", &FBDatabaseController::isStopped);
    c.method("startDatabase", &FBDatabaseController::startDatabase);
    c.method("startDatabaseAndWait", &FBDatabaseController::startDatabaseAndWait);
    c.method("stopDatabase", &FBDatabaseController::stopDatabase);
    c.method("deleteDatabase", &FBDatabaseController::deleteDatabase);
    c.method("updateStatus", &FBDatabaseController::updateStatus);
    c.method("newConnectionController",
             [](FBDatabaseController &o) { return core::Id(o.newConnectionController()); });
    c.method("newConnectionControllerOfClassNamed:", [](FBDatabaseController &o, const QString &n) {
        return core::Id(o.newConnectionControllerOfClassNamed(n));
    });
    c.method("itemTitle", &FBDatabaseController::itemTitle);
    c.method("itemImage", &FBDatabaseController::itemImage);
    c.method("itemDoubleClicked", &FBDatabaseController::itemDoubleClicked);
}

namespace {

constexpr int StartChecks = 10;
constexpr int StopChecks = 5;

// One name for the whole process, empty until the application sets it. It is handed out by
// reference, so the setter writes straight into the static.
QString &sessionClassName()
{
    static QString name;
    return name;
}

FBDatabaseController::PauseObserver &pauseObserver()
{
    static FBDatabaseController::PauseObserver observer;
    return observer;
}

// The status images, by status; loaded on first use.
core::Ref<ui::Image> statusImage(int status)
{
    // The order follows the status shifted by one: -1 uses entry 0, 0 uses entry 1 and 3 uses
    // entry 4. A further status needs a name here, a larger images array and a wider range below.
    static const QString names[] = {QStringLiteral("DBUnknown"), QStringLiteral("DBStopped"),
                                    QStringLiteral("DBStarting"), QStringLiteral("DBRunning"),
                                    QStringLiteral("DBStopping")};
    static core::Ref<ui::Image> images[5];
    // Values outside 0 to 3 fall back to the unknown image, which keeps the index inside the
    // arrays for a number taken from a broadcast: 2 gives index 3, 7 gives index 0.
    const int index = status >= 0 && status <= 3 ? status + 1 : 0;
    // A lookup that finds nothing leaves the slot null and is repeated at the next call.
    if (!images[index])
        images[index] = findImageNamed(names[index]);
    return images[index];
}

// The options with "-create" added.
QString withCreate(const QString &options)
{
    // The separating space belongs only after existing options: "-rlpriv" becomes "-rlpriv
    // -create".
    return options.isEmpty() ? QStringLiteral("-create") : options + QStringLiteral(" -create");
}

void collectRefusal()
{
    FBErrorManager::addMessage(Panelore::messageForErrorCode(3));
}

} // namespace

FBDatabaseController::FBDatabaseController() : _connectionControllers(core::MutableArray::with()) {}

FBDatabaseController::~FBDatabaseController()
{
    // The observer block captures a bare this, so it must be gone before the object is.
    // Controllers made by host and port, or given up during creation, never registered and have
    // nothing to remove.
    if (_observing)
        core::NotificationCenter::defaultCenter()->removeObserver(this);
}

void FBDatabaseController::setConnectionControllerClassName(const QString &name)
{
    sessionClassName() = name;
}

QString FBDatabaseController::connectionControllerClassName()
{
    return sessionClassName();
}

core::Ref<FBDatabaseController>
FBDatabaseController::initWithHostDatabaseOptionsCreateIfNotExisting(const QString &host,
                                                                     const QString &database,
                                                                     const QString &options,
                                                                     bool create)
{
    auto controller = core::make<FBDatabaseController>();
    controller->_host = host;
    controller->_database = database;
    controller->_options = options;
    controller->_exec = FBExecHandler::handlerForHost(host);
    if (!controller->_exec) {
        FBErrorManager::outputMessage(
            core::format(Panelore::messageForErrorCode(7), FBExecHandler::errorMessage(), host));
        return {};
    }
    // The launcher is asked before creation is considered: a database it knows is taken as it is,
    // whatever `create` says.
    controller->_status = controller->_exec->statusForDatabaseNamed(database);
    // The status stays unknown until a broadcast or updateStatus tells otherwise.
    if (controller->_status == dbclient::FBUnknownStatus &&
        (!create || !controller->startWithOptions(withCreate(options))))
        return {};
    // Registered once nothing can fail any more, so a controller that is given up leaves no
    // observer behind.
    controller->observeBroadcasts();
    return controller;
}

core::Ref<FBDatabaseController>
FBDatabaseController::initWithHostPortOptions(const QString &host, const QString &port,
                                              const QString &options)
{
    auto controller = core::make<FBDatabaseController>();
    controller->_host = host;
    controller->_port = port;
    controller->_options = options;
    // This value stays for the life of the controller: with no handler, startDatabase answers
    // false, updateStatus stores nothing and no broadcasts are observed.
    controller->_status = dbclient::FBRunning;
    return controller;
}

void FBDatabaseController::observeBroadcasts()
{
    _observing = true;
    core::NotificationCenter::defaultCenter()->addObserver(
        this, FBExecHandler::FBExecBroadcastNotification(), nullptr,
        [this](const core::Ref<core::Notification> &n) { receiveFBExecBroadcast(n); });
}

// The password is fetched only after the launcher refused the plain request. Empty options select
// the handler calls that take none, in both attempts.
bool FBDatabaseController::startWithOptions(const QString &options)
{
    const bool plain = options.isEmpty();
    if (plain ? _exec->startDatabaseNamed(_database)
              : _exec->startDatabaseNamedWithOptions(_database, options))
        return true;
    const std::optional<QString> password = FBHostController::passwordForHost(_host);
    if (!password)
        return false;
    if (plain ? _exec->startDatabaseNamedFbexecPassword(_database, *password)
              : _exec->startDatabaseNamedWithOptionsFbexecPassword(_database, options, *password))
        return true;
    // A password that did not help is forgotten, so that the next attempt does not use it again.
    FBHostController::removePasswordForHost(_host);
    collectRefusal();
    return false;
}

bool FBDatabaseController::startDatabase()
{
    if (!_exec)
        return false;
    // The decision rests on a fresh answer, not on the stored status. It is assigned directly and
    // not through storeStatus, so no session is closed and nothing is posted at this point.
    _status = _exec->statusForDatabaseNamed(_database);
    if (_status == dbclient::FBUnknownStatus)
        return startWithOptions(withCreate(_options));
    if (_status == dbclient::FBStopped)
        return startWithOptions(_options);
    return false;
}

bool FBDatabaseController::startDatabaseAndWait()
{
    const core::Ref<FBDatabaseController> self(this);
    if (!startDatabase())
        return false;
    // Ten checks have at most nine pauses between them, because none follows the last. The
    // launcher's answer is compared directly, and updateStatus is called only on success to store
    // it and tell the observers; when the checks run out, _status keeps what startDatabase read.
    for (int check = 1; check <= StartChecks; ++check) {
        if (_exec->statusForDatabaseNamed(_database) == dbclient::FBRunning) {
            updateStatus();
            return true;
        }
        if (check < StartChecks)
            pauseBetweenStatusChecks();
    }
    return false;
}

bool FBDatabaseController::stopDatabase()
{
    const core::Ref<FBDatabaseController> self(this);
    const core::Ref<keelstone::FBDatabaseChannel> channel = databaseChannel();
    if (!channel || !channel->stopDatabase())
        return false;
    // The channel has only accepted the request so far. Each check goes through updateStatus, so
    // observers may be told of 3 (stopping) before 0 (stopped), and the check that finds 0 has
    // already closed the sessions when it returns. Five checks have at most four pauses.
    for (int check = 1; check <= StopChecks; ++check) {
        updateStatus();
        if (_status == dbclient::FBStopped)
            return true;
        if (check < StopChecks)
            pauseBetweenStatusChecks();
    }
    FBErrorManager::outputMessage(core::format(Panelore::messageForErrorCode(4), _database));
    return false;
}

bool FBDatabaseController::deleteDatabase()
{
    const core::Ref<FBDatabaseController> self(this);
    // Held on to: it must outlive the sessions that are closed below.
    const core::Ref<keelstone::FBDatabaseChannel> channel = databaseChannel();
    // The channel has to be fetched before this line: with the sessions gone, no system session is
    // left to lend its channel, and databaseChannel would put up the login panel instead.
    removeAllConnectionControllers();
    if (!channel || !channel->stopDatabase())
        return false;
    // The first attempt uses the channel as it is, the second with the launcher password set on
    // it. If that fails too, the password is taken back from both the host and the channel. A
    // false answer from here on leaves the sessions closed and the stop already requested.
    if (!channel->removeDatabaseFile()) {
        const std::optional<QString> password = FBHostController::passwordForHost(_host);
        if (!password)
            return false;
        channel->setFBExecPassword(*password);
        if (!channel->removeDatabaseFile()) {
            FBHostController::removePasswordForHost(_host);
            channel->setFBExecPassword(QString());
            collectRefusal();
            return false;
        }
    }
    // Reached only after the file was removed, so a database whose deletion failed stays
    // monitored.
    FBDatabasesManager::sharedManager()->removeMonitoredDatabaseFromHost(_database, _host);
    return true;
}

core::Ref<FBConnectionController> FBDatabaseController::systemConnection() const
{
    for (const core::Id &object : *_connectionControllers) {
        auto session = core::cast<FBConnectionController>(object);
        if (session && session->isSystemSession())
            return session;
    }
    return {};
}

core::Ref<keelstone::FBDatabaseChannel> FBDatabaseController::databaseChannel()
{
    if (const core::Ref<FBConnectionController> system = systemConnection()) {
        FBMetaController *meta = system->metaController();
        // A system session without a meta controller or an editing context cannot lend a channel,
        // and the login panel below is used instead.
        if (meta && meta->editingContext())
            return meta->editingContext()->databaseChannel();
    }
    const core::Ref<ConnectController> login = ConnectController::controller();
    login->setHostDatabasePort(_host, _database, _port);
    login->forceSystem(true);
    if (!login->runModal())
        return {};
    auto dictionary = core::MutableDictionary::with({
        {QStringLiteral("databaseName"), core::str(_database)},
        {QStringLiteral("hostName"), core::str(_host)},
        {QStringLiteral("userName"), core::str(login->username())},
        {QStringLiteral("password"), core::str(login->password())},
        {QStringLiteral("databasePassword"), core::str(login->databasePassword())},
    });
    // Messages left from earlier work are dropped, so that those collected from here on belong to
    // this connection attempt.
    FBErrorManager::clear();
    auto channel = keelstone::FBDatabaseChannel::initWithConnectionDictionary(dictionary);
    if (channel)
        return channel;
    const std::optional<QString> password = FBHostController::passwordForHost(_host);
    if (!password)
        return {};
    // The second attempt uses the same dictionary, so the user does not have to log in again.
    channel = keelstone::FBDatabaseChannel::initWithConnectionDictionaryFbexecPassword(dictionary,
                                                                                       *password);
    if (!channel) {
        FBHostController::removePasswordForHost(_host);
        collectRefusal();
    }
    return channel;
}

core::Ref<FBConnectionController> FBDatabaseController::newConnectionController()
{
    if (sessionClassName().isEmpty()) {
        FBErrorManager::outputMessage(
            QStringLiteral("ConnectionControllerClass has not been set yet!"));
        return {};
    }
    core::Ref<FBConnectionController> session =
        newConnectionControllerOfClassNamed(sessionClassName());
    // The window is shown here and not in newConnectionControllerOfClassNamed, so a direct caller
    // of that method has to show it itself.
    if (session)
        session->showMainWin();
    return session;
}

core::Ref<FBConnectionController>
FBDatabaseController::newConnectionControllerOfClassNamed(const QString &name)
{
    const core::Ref<FBDatabaseController> self(this);
    if (!_connectionControllers->isEmpty()) {
        // The loop walks a copy and stays valid if the list changes while the windows are brought
        // up.
        const std::vector<core::Id> open = _connectionControllers->items();
        for (const core::Id &object : open)
            if (auto session = core::cast<FBConnectionController>(object))
                session->showMainWin();
        const int answer = ui::runAlertPanel(
            QStringLiteral("New Connection"),
            core::format(Panelore::localizedString(QStringLiteral("NewConnectionWarning")),
                         _database),
            Panelore::localizedString(QStringLiteral("No")),
            Panelore::localizedString(QStringLiteral("Yes")), QString());
        // "No" is the first button and "Yes" the alternate one. Any answer but the alternate ends
        // here, before anything is created.
        if (answer != ui::AlertAlternateReturn)
            return {};
    }
    // The name is checked before an object is made: it must be registered, belong to the
    // FBConnectionController family and allow instances. A name that fails this gives nil, with no
    // message from this method.
    core::Class *cls = core::Class::named(name);
    if (!cls || !cls->isSubclassOfClass(FBConnectionController::staticClass()) ||
        !cls->canCreateInstances())
        return {};
    const core::Ref<FBConnectionController> made =
        core::cast<FBConnectionController>(cls->createInstance());
    if (!made)
        return {};
    // The initializer is sent by selector, so a subclass can supply its own. Its answer is used
    // from here on, not `made`: it may be another object, and nil means that the initialization
    // failed.
    const core::Ref<FBConnectionController> session = core::cast<FBConnectionController>(
        made->perform("initWithDatabaseController:", {core::Id(this)}).object());
    if (!session || !session->readModel())
        return {};
    _connectionControllers->addObject(session);
    return session;
}

void FBDatabaseController::removeConnectionController(FBConnectionController *controller)
{
    if (!controller)
        return;
    const core::Ref<FBDatabaseController> self(this);
    const core::Ref<FBConnectionController> keep(controller);
    // The session's pointer back is cleared before the list lets go of it, so a session still held
    // elsewhere does not refer to this controller any more. `keep` holds it alive through both
    // steps.
    controller->setDatabaseController(nullptr);
    _connectionControllers->removeObjectIdenticalTo(keep);
}

void FBDatabaseController::removeAllConnectionControllers()
{
    const core::Ref<FBDatabaseController> self(this);
    // Sessions are taken from the end, one each round. The limit of count + 1 rounds, 4 for 3
    // sessions, keeps the loop finite even if the list does not shrink, for example because
    // sessions are added during a shutdown.
    for (qsizetype rounds = _connectionControllers->count() + 1;
         rounds > 0 && !_connectionControllers->isEmpty(); --rounds) {
        // This reference keeps the session alive while it shuts down, even if it leaves the list
        // by itself; the removal below then finds nothing to do.
        const core::Ref<FBConnectionController> last =
            core::cast<FBConnectionController>(_connectionControllers->lastObject());
        if (last)
            last->shutdown();
        _connectionControllers->removeObjectIdenticalTo(core::Id(last));
    }
}

void FBDatabaseController::shutdown()
{
    const core::Ref<FBDatabaseController> self(this);
    // A session that leaves through removeConnectionController changes the list, so the loop runs
    // over a copy, which also keeps the sessions alive until all have been told.
    const std::vector<core::Id> open = _connectionControllers->items();
    for (const core::Id &object : open)
        if (auto session = core::cast<FBConnectionController>(object))
            session->shutdown();
    _connectionControllers->removeAllObjects();
}

void FBDatabaseController::databaseStopped()
{
    shutdown();
}

// Observers are told last, so they find the new status stored and, for 0, the sessions already
// closed. The notification is posted even when the status is the same as before.
void FBDatabaseController::storeStatus(int status)
{
    const core::Ref<FBDatabaseController> self(this);
    _status = status;
    if (status == dbclient::FBStopped)
        databaseStopped();
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        FBMDatabaseStatusChangedNotification, self);
}

void FBDatabaseController::updateStatus()
{
    if (_exec)
        storeStatus(_exec->statusForDatabaseNamed(_database));
}

void FBDatabaseController::receiveFBExecBroadcast(const core::Ref<core::Notification> &notification)
{
    // A text "x$100$h$db$2" splits into five fields: 100 at index 1, host h at 2, name db at 3 and
    // status 2 at 4. Fields after these are ignored, and a shorter text is dropped.
    const QStringList fields = core::textOf(notification->object()).split(QLatin1Char('$'));
    if (fields.size() < 5 || fields.at(1) != QLatin1String("100") || !_exec)
        return;
    // The client sets the host field to the name its handler was made for: a broadcast of
    // another handler names another host.
    if (fields.at(2) != _exec->hostName() ||
        FBExecHandler::compactDatabaseName(fields.at(3)) != _database)
        return;
    bool isNumber = false;
    // toInt gives 0 for text that is no number, and 0 means stopped. Without the flag, an
    // unreadable status would close the sessions.
    const int status = fields.at(4).toInt(&isNumber);
    if (isNumber)
        storeStatus(status);
}

QString FBDatabaseController::itemTitle()
{
    return core::format(QStringLiteral("%@\n%@"), _database, _host);
}

core::Ref<ui::Image> FBDatabaseController::itemImage()
{
    return statusImage(_status);
}

void FBDatabaseController::itemDoubleClicked()
{
    // The answer can be dropped because the list of sessions holds its own reference.
    newConnectionController();
}

void FBDatabaseController::pauseBetweenStatusChecks()
{
    if (const PauseObserver &observer = pauseObserver())
        observer();
    // This blocks the calling thread. A wait that uses all its checks sleeps nine seconds for a
    // start and four for a stop, besides the time the launcher takes to answer.
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

FBDatabaseController::PauseObserver FBDatabaseController::setPauseObserver(PauseObserver observer)
{
    // A moved-from std::function has an unspecified value, so the static must get its new observer
    // right after this.
    PauseObserver previous = std::move(pauseObserver());
    pauseObserver() = std::move(observer);
    return previous;
}

} // namespace panelore
