/*
 * Logs one user in to one database and keeps that session running until it is torn down. The login
 * takes host, database and port from the database controller, lets the login panel collect the
 * user and passwords, starts a stopped database where it can, and then builds the meta controller
 * from those values. Window controllers join a list here and carry a pointer back to the session,
 * and both sides are updated together. Closing the session window first asks the listed windows,
 * then schedules a shutdown that ends them and finally leaves the database controller.
 */
#include "FBConnectionController.h"

#include "ConnectController.h"
#include "FBWindowController.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/monitor/FBDatabaseController.h>

#include <objectmodel/model/OBModel.h>

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBModel.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Window.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>

namespace panelore {

using keelstone::FBErrorManager;

CORE_DEFINE_CLASS(FBConnectionController, core::Object, "FBConnectionController")
{
    // A wrong class or nil becomes a null pointer in the cast, which the login refuses before any
    // panel is shown. A failed login answers nil instead of the object.
    c.method("initWithDatabaseController:", [](FBConnectionController &o, const core::Id &dc) {
        auto *databaseController = dynamic_cast<FBDatabaseController *>(dc.get());
        return o.initWithDatabaseController(databaseController) ? core::Id(&o) : core::Id();
    });
    c.method("databaseController",
             [](FBConnectionController &o) { return core::Id(o.databaseController()); });
    c.method("metaController",
             [](FBConnectionController &o) { return core::Id(o.metaController()); });
    // Pointers to virtual members still dispatch to a subclass's override, so calling readModel or
    // shutdown by name reaches it.
    c.method("obmodel", &FBConnectionController::obmodel);
    c.method("fbmodel", &FBConnectionController::fbmodel);
    c.method("readModel", &FBConnectionController::readModel);
    c.method("writeModel", &FBConnectionController::writeModel);
    c.method("isSystemSession", &FBConnectionController::isSystemSession);
    c.method("shutdown", &FBConnectionController::shutdown);
    c.method("showMainWin", &FBConnectionController::showMainWin);
    c.method("windowShouldClose:", &FBConnectionController::windowShouldClose);
    c.method("windowWillClose:", &FBConnectionController::windowWillClose);
    c.method("windowDidBecomeKey:", &FBConnectionController::windowDidBecomeKey);
    c.method("windowDidResignKey:", &FBConnectionController::windowDidResignKey);
}

// The window list and an empty object model exist from the start. Reading a model later refills
// this same object model, so pointers to it stay good.
FBConnectionController::FBConnectionController()
    : _windowControllers(core::MutableArray::with()), _obmodel(core::make<modelry::OBModel>())
{
}

FBConnectionController::~FBConnectionController()
{
    core::cancelPreviousPerformRequestsWithTarget(this);
    core::Log::info(QStringLiteral("FBConnectionController dealloc"));
}

core::Ref<FBConnectionController>
FBConnectionController::connectionWithDatabaseController(FBDatabaseController *databaseController)
{
    auto session = core::make<FBConnectionController>();
    return session->initWithDatabaseController(databaseController)
               ? session
               : core::Ref<FBConnectionController>();
}

bool FBConnectionController::initWithDatabaseController(FBDatabaseController *databaseController)
{
    return initWithDatabaseControllerForceSystem(databaseController, false);
}

bool FBConnectionController::initWithDatabaseControllerForceSystem(
    FBDatabaseController *databaseController, bool forceSystem)
{
    // A null controller is refused before any field changes. Each later failure clears
    // _databaseController again, so a session that did not log in holds no database controller.
    if (!databaseController)
        return false;
    _databaseController = databaseController;
    _hostname = databaseController->host();
    _database = databaseController->database();
    _port = databaseController->port();
    const core::Ref<ConnectController> login = ConnectController::controller();
    // The panel is shared by all logins, so the host, database, port and the forced-user flag are
    // set before each run; otherwise those of the previous login would still stand.
    login->setHostDatabasePort(_hostname, _database, _port);
    login->forceSystem(forceSystem);
    if (!login->runModal()) {
        _databaseController = nullptr;
        return false;
    }
    // Copied straight after the run, because the next login empties and refills the same fields.
    _username = login->username();
    _password = login->password();
    _databasePassword = login->databasePassword();
    // The stored status may be older than the database: one made a moment ago is still
    // unknown until its broadcast arrives.
    if (!databaseController->isRunning())
        databaseController->updateStatus();
    // A running database skips this test. For a stopped one, a port login fails without a start
    // attempt, while a name login goes on only if startDatabaseAndWait succeeds.
    if (!databaseController->isRunning() &&
        (!login->usesDatabaseName() || !databaseController->startDatabaseAndWait())) {
        _databaseController = nullptr;
        return false;
    }
    // Cleared first, so that a message collected below belongs to this attempt and not to an
    // earlier error.
    FBErrorManager::clear();
    if (!createMetaController()) {
        const QString collected = FBErrorManager::errorMessage();
        ui::runAlertPanel(QString(),
                          collected.isEmpty()
                              ? QStringLiteral("MetaController could not be created!")
                              : collected,
                          Panelore::localizedString(QStringLiteral("Ok")), QString(), QString());
        _databaseController = nullptr;
        return false;
    }
    return true;
}

void FBConnectionController::setDatabaseController(FBDatabaseController *databaseController)
{
    if (databaseController)
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("DatabaseController cannot altered!"));
    _databaseController = nullptr;
}

bool FBConnectionController::createMetaController()
{
    // The result replaces the former meta controller even when it is null, so after a failed
    // second call the session has none.
    _metaController = FBMetaController::initWithHostDatabasePortUsernamePasswordDatabasePassword(
        _hostname, _database, _port, _username, _password, _databasePassword);
    return bool(_metaController);
}

void FBConnectionController::addWindowController(FBWindowController *windowController)
{
    // This test also prevents duplicates: a window added twice already has a session the second
    // time and is not listed again.
    if (!windowController || windowController->connectionController())
        return;
    _windowControllers->addObject(core::Id(windowController));
    windowController->setConnectionController(this);
}

void FBConnectionController::removeWindowController(FBWindowController *windowController)
{
    if (!windowController)
        return;
    // The list may hold the last reference, so this one keeps the window controller alive until
    // the method returns.
    const core::Ref<FBWindowController> keep(windowController);
    windowController->setConnectionController(nullptr);
    _windowControllers->removeObjectIdenticalTo(keep);
}

void FBConnectionController::removeAllWindowControllers()
{
    // Removes from the end until nothing is left. The call is virtual, so an override has to take
    // the window off the list, or this loop would not end. The windows are detached, not shut
    // down.
    while (!_windowControllers->isEmpty())
        removeWindowController(
            static_cast<FBWindowController *>(_windowControllers->lastObject().get()));
}

bool FBConnectionController::isSystemSession() const
{
    return _metaController && _metaController->isSystemSession();
}

void FBConnectionController::shutdown()
{
    // The database controller's list may hold the last reference.
    const core::Ref<FBConnectionController> self(this);
    // A direct call may come while a delayed one is pending; cancelling it keeps the shutdown from
    // running twice.
    core::cancelPreviousPerformRequestsWithTargetSelectorObject(this, core::Selector("shutdown"),
                                                                nullptr);
    core::Log::info(QStringLiteral("FBConnectionController shutdown"));
    // A copy is walked because each window's shutdown takes it off the live list. The copy also
    // holds the windows while they shut down.
    const std::vector<core::Id> windows = _windowControllers->items();
    for (const core::Id &window : windows)
        static_cast<FBWindowController *>(window.get())->shutdown();
    _windowControllers->removeAllObjects();
    // Done last, after the windows are gone, since this may drop the session's last reference
    // other than self.
    if (_databaseController)
        _databaseController->removeConnectionController(this);
}

bool FBConnectionController::windowShouldClose(const core::Id &sender)
{
    // Windows are asked in list order, each brought to the front so that its question appears with
    // it. The first refusal ends the round: if the second of three refuses, the third is not
    // asked, but the first may already have saved.
    const std::vector<core::Id> windows = _windowControllers->items();
    for (const core::Id &object : windows) {
        auto *window = static_cast<FBWindowController *>(object.get());
        if (ui::Window *main = window->mainWin())
            main->orderFront(nullptr);
        if (!window->windowShouldClose(sender))
            return false;
    }
    return true;
}

void FBConnectionController::windowWillClose(const core::Ref<core::Notification> &)
{
    // The selector is looked up by the name registered above, so the two must match.
    core::performSelectorWithObjectAfterDelay(core::Id(this), core::Selector("shutdown"), nullptr,
                                              0.0);
}

void FBConnectionController::windowDidBecomeKey(const core::Ref<core::Notification> &) {}

void FBConnectionController::windowDidResignKey(const core::Ref<core::Notification> &) {}

void FBConnectionController::showMainWin() {}

} // namespace panelore
