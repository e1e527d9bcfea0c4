/*
 * Ties one host to its launcher handler and to a dictionary of database controllers, and keeps
 * launcher passwords in a separate table shared by the whole process. Work starts in initWithHost,
 * which obtains the handler that the listing of available databases later uses without a check.
 * Names given by callers are compacted before they touch the dictionary, so adding, removing and
 * finding agree on the key. Passwords follow their own path: the table is tried first, then the
 * modal panel, and a confirmed answer is stored for the next request.
 */
#include "FBHostController.h"

#include "FBDatabaseController.h"
#include "GetExecPasswordController.h"

#include <interfacekit/base/Panelore.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/dbclient/client/FBExecHandler.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

#include <QHash>

namespace panelore {

CORE_DEFINE_CLASS(FBHostController, core::Object, "FBHostController")
{
    c.method("hostname", &FBHostController::hostname);
    c.method("databaseControllers", &FBHostController::databaseControllers);
}

namespace {

// Host name -> launcher password.
QHash<QString, QString> &passwords()
{
    // Built on the first call, so the table does not depend on the order in which static objects
    // are initialised.
    static QHash<QString, QString> kept;
    return kept;
}

QString compacted(const QString &name)
{
    return dbclient::FBExecHandler::compactDatabaseName(name);
}

} // namespace

// The dictionary exists from construction on, so no method tests it for null. The handler does
// not: it stays null until initWithHost sets it.
FBHostController::FBHostController() : _databaseControllerDic(core::MutableDictionary::with()) {}

FBHostController::~FBHostController() = default;

std::optional<QString> FBHostController::passwordForHost(const QString &host)
{
    // Presence decides, not content: a kept empty password is a hit and does not bring the panel
    // up again.
    if (const auto it = passwords().constFind(host); it != passwords().constEnd())
        return *it;
    if (host.isEmpty())
        return std::nullopt;
    // The run blocks until the panel is closed. After a cancel nothing is stored, so the next
    // request for the host asks again.
    const core::Ref<GetExecPasswordController> panel = GetExecPasswordController::controller();
    if (!panel->runModalForHost(host))
        return std::nullopt;
    const QString password = panel->password();
    passwords().insert(host, password);
    return password;
}

void FBHostController::removePasswordForHost(const QString &host)
{
    passwords().remove(host);
}

core::Ref<FBHostController> FBHostController::initWithHost(const QString &host)
{
    auto controller = core::make<FBHostController>();
    controller->_hostname = host;
    controller->_exec = dbclient::FBExecHandler::handlerForHost(host);
    // The error text is asked for without naming a host, so it is read straight after the failed
    // request. The half-built controller goes away with its reference on return.
    if (!controller->_exec) {
        keelstone::FBErrorManager::outputMessage(core::format(
            Panelore::messageForErrorCode(7), dbclient::FBExecHandler::errorMessage(), host));
        return {};
    }
    return controller;
}

void FBHostController::keep(const QString &name, const QString &options, bool create)
{
    const QString key = compacted(name);
    // The first controller wins: a second request whose name compacts to the same key changes
    // nothing, and its options are ignored.
    if (_databaseControllerDic->objectForKey(key))
        return;
    if (auto made = FBDatabaseController::initWithHostDatabaseOptionsCreateIfNotExisting(
            _hostname, key, options, create))
        _databaseControllerDic->setObjectForKey(made, key);
}

void FBHostController::createDatabaseWithOptions(const QString &name, const QString &options)
{
    keep(name, options, true);
}

void FBHostController::addMonitoredDatabaseWithOptions(const QString &name, const QString &options)
{
    keep(name, options, false);
}

void FBHostController::removeMonitoredDatabase(const QString &name)
{
    _databaseControllerDic->removeObjectForKey(compacted(name));
}

QStringList FBHostController::monitoredDatabases() const
{
    QStringList names;
    const core::Ref<core::Array> controllers = _databaseControllerDic->allValues();
    // The unchecked cast relies on keep being the one place that fills the dictionary, and on it
    // storing nothing but database controllers.
    for (const core::Id &controller : *controllers)
        names << static_cast<const FBDatabaseController *>(controller.get())->database();
    return names;
}

core::Ref<core::Array> FBHostController::databaseControllers() const
{
    return _databaseControllerDic->allValues();
}

QStringList FBHostController::allAvailableDatabases()
{
    QStringList names;
    const core::Ref<core::Dictionary> known = _exec->availableDatabases();
    // No answer from the handler gives the same empty list as a launcher without databases.
    if (!known)
        return names;
    const core::Ref<core::Array> keys = known->allKeys();
    for (const core::Id &key : *keys)
        names << core::textOf(key);
    return names;
}

QStringList FBHostController::availableDatabases()
{
    QStringList names = allAvailableDatabases();
    // With a, b and c known and b monitored, a and c remain in their order. The comparison is by
    // exact text.
    for (const QString &monitored : monitoredDatabases())
        names.removeAll(monitored);
    return names;
}

core::Ref<FBDatabaseController>
FBHostController::databaseControllerForDatabaseNamed(const QString &name) const
{
    return core::cast<FBDatabaseController>(_databaseControllerDic->objectForKey(compacted(name)));
}

} // namespace panelore
