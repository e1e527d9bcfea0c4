/*
 * Maps host names to host controllers for the whole process and mirrors that map in a user
 * setting. Methods that add, create or remove a database, or list the available ones, first make
 * sure the host is monitored and then pass the work to its controller. Changes to the databases
 * end with a delayed notifyObservers, which writes the setting and posts the news. A second map
 * remembers setting entries whose hosts are not monitored, and a write merges both. At first use
 * the setting is read back through the same adding methods, so it can be written while the reading
 * still goes on.
 */
#include "FBDatabasesManager.h"

#include "FBDatabaseController.h"
#include "FBHostController.h"

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace panelore {

CORE_DEFINE_CLASS(FBDatabasesManager, core::Object, "FBDatabasesManager")
{
    c.classMethod("sharedManager", [] { return core::Id(FBDatabasesManager::sharedManager()); });
    // scheduleNotice sends this message by name, so the name here and the selector there have to
    // stay the same.
    c.method("notifyObservers", &FBDatabasesManager::notifyObservers);
    c.method("databaseControllers", &FBDatabasesManager::databaseControllers);
}

namespace {

const QString settingKey = QStringLiteral("MonitoredDatabases");

core::Ref<FBDatabasesManager> &shared()
{
    static core::Ref<FBDatabasesManager> manager;
    return manager;
}

core::Ref<core::Array> stringArray(const QStringList &names)
{
    std::vector<core::Id> items;
    items.reserve(size_t(names.size()));
    for (const QString &name : names)
        items.push_back(core::str(name));
    return core::Array::with(std::move(items));
}

// A null array gives an empty list. This covers a setting entry that is no array, for which the
// cast in the reading method yields null.
QStringList strings(const core::Ref<core::Array> &array)
{
    QStringList out;
    if (array)
        for (const core::Id &item : *array)
            out << core::textOf(item);
    return out;
}

} // namespace

FBDatabasesManager::FBDatabasesManager()
    : _hostControllerDic(core::MutableDictionary::with()),
      _unmonitoredEntries(core::MutableDictionary::with())
{
}

FBDatabasesManager::~FBDatabasesManager() = default;

core::Ref<FBDatabasesManager> FBDatabasesManager::sharedManager()
{
    if (!shared()) {
        shared() = core::make<FBDatabasesManager>();
        // The manager is stored before it reads, so a call of sharedManager during the reading
        // gets this object instead of making a second one.
        shared()->readMonitoredDatabasesFromDefaults();
    }
    return shared();
}

void FBDatabasesManager::resetSharedManager()
{
    // A notice still waiting in the old manager would otherwise run later and could write its
    // state over the setting.
    if (shared())
        core::cancelPreviousPerformRequestsWithTarget(shared().get());
    shared() = nullptr;
}

bool FBDatabasesManager::addMonitoredHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    if (_hostControllerDic->objectForKey(host))
        return true;
    const core::Ref<FBHostController> controller = FBHostController::initWithHost(host);
    if (!controller)
        return false;
    // From here on the controller's own list stands for this host, so the remembered entry goes
    // and the setting is written at once. No notice is scheduled; callers such as
    // addMonitoredDatabaseOnHostWithOptions do that themselves.
    _hostControllerDic->setObjectForKey(controller, host);
    _unmonitoredEntries->removeObjectForKey(host);
    writeMonitoredDatabasesToDefaults();
    return true;
}

void FBDatabasesManager::removeMonitoredHost(const QString &host)
{
    _hostControllerDic->removeObjectForKey(host);
    // Without this, a host that is only remembered would come back with the next write.
    _unmonitoredEntries->removeObjectForKey(host);
    scheduleNotice();
}

QStringList FBDatabasesManager::monitoredHosts() const
{
    return strings(_hostControllerDic->allKeys());
}

core::Ref<FBHostController> FBDatabasesManager::hostControllerForHost(const QString &host) const
{
    return core::cast<FBHostController>(_hostControllerDic->objectForKey(host));
}

bool FBDatabasesManager::addMonitoredDatabaseOnHostWithOptions(const QString &name,
                                                               const QString &host,
                                                               const QString &options)
{
    if (!addMonitoredHost(host))
        return false;
    // A true answer from addMonitoredHost means that the map has a controller for the host, so the
    // lookup is used without a null check. The other methods that add the host first rely on the
    // same rule.
    hostControllerForHost(host)->addMonitoredDatabaseWithOptions(name, options);
    scheduleNotice();
    return true;
}

bool FBDatabasesManager::addMonitoredDatabaseOnHost(const QString &name, const QString &host)
{
    return addMonitoredDatabaseOnHostWithOptions(name, host, QString());
}

bool FBDatabasesManager::addMonitoredDatabasesOnHost(const QStringList &names, const QString &host)
{
    // Names before the failing one stay added. An empty list answers true without touching the
    // host.
    for (const QString &name : names)
        if (!addMonitoredDatabaseOnHost(name, host))
            return false;
    return true;
}

void FBDatabasesManager::removeMonitoredDatabaseFromHost(const QString &name, const QString &host)
{
    if (!addMonitoredHost(host))
        return;
    hostControllerForHost(host)->removeMonitoredDatabase(name);
    scheduleNotice();
}

QStringList FBDatabasesManager::monitoredDatabasesOnHost(const QString &host) const
{
    const core::Ref<FBHostController> controller = hostControllerForHost(host);
    return controller ? controller->monitoredDatabases() : QStringList();
}

core::Ref<core::Array> FBDatabasesManager::databaseControllers() const
{
    auto all = core::MutableArray::with();
    const core::Ref<core::Array> hosts = _hostControllerDic->allValues();
    // The static_cast holds because addMonitoredHost is the one place that puts values into this
    // map, and it puts in FBHostController objects.
    for (const core::Id &host : *hosts)
        all->addObjectsFromArray(
            static_cast<FBHostController *>(host.get())->databaseControllers());
    return all;
}

void FBDatabasesManager::createDatabaseOnHost(const QString &name, const QString &host)
{
    createDatabaseOnHostWithOptions(name, host, QStringLiteral("-rlpriv"));
}

void FBDatabasesManager::createDatabaseOnHostWithOptions(const QString &name, const QString &host,
                                                         const QString &options)
{
    if (!addMonitoredHost(host))
        return;
    hostControllerForHost(host)->createDatabaseWithOptions(name, options);
    scheduleNotice();
}

core::Ref<FBDatabaseController>
FBDatabasesManager::databaseControllerForDatabaseHost(const QString &name, const QString &host)
{
    if (!addMonitoredDatabaseOnHost(name, host))
        return {};
    return hostControllerForHost(host)->databaseControllerForDatabaseNamed(name);
}

QStringList FBDatabasesManager::availableDatabasesOnHostShowAll(const QString &host, bool showAll)
{
    if (!addMonitoredHost(host))
        return {};
    const core::Ref<FBHostController> controller = hostControllerForHost(host);
    QStringList names =
        showAll ? controller->allAvailableDatabases() : controller->availableDatabases();
    // QString compares by code unit and not by locale, so "Zoo" comes before "abc".
    std::sort(names.begin(), names.end());
    return names;
}

QStringList FBDatabasesManager::availableDatabasesOnHost(const QString &host)
{
    return availableDatabasesOnHostShowAll(host, false);
}

void FBDatabasesManager::writeMonitoredDatabasesToDefaults()
{
    auto setting = core::MutableDictionary::with();
    const core::Ref<core::Array> hosts = _hostControllerDic->allValues();
    for (const core::Id &object : *hosts) {
        const auto *host = static_cast<const FBHostController *>(object.get());
        setting->setObjectForKey(stringArray(host->monitoredDatabases()), host->hostname());
    }
    const core::Ref<core::Array> keys = _unmonitoredEntries->allKeys();
    // A monitored host wins over a remembered entry of the same name. With host a monitored and
    // host b remembered, the setting gets a's current databases and b's old array unchanged.
    for (const core::Id &key : *keys)
        if (!setting->objectForKey(key))
            setting->setObjectForKey(_unmonitoredEntries->objectForKey(key), key);
    core::UserDefaults::standardUserDefaults()->setObjectForKey(setting, settingKey);
}

void FBDatabasesManager::readMonitoredDatabasesFromDefaults()
{
    const core::Ref<core::Dictionary> setting =
        core::UserDefaults::standardUserDefaults()->dictionaryForKey(settingKey);
    if (!setting)
        return;
    // Every entry counts as not monitored until its host is: a write in between keeps the
    // entries not read yet.
    const core::Ref<core::Array> keys = setting->allKeys();
    // With entries a and b, both start out remembered. Adding a takes it out of this map and
    // writes the setting, and b survives that write because it is still in the map. If b then
    // cannot be monitored, it simply stays there.
    for (const core::Id &key : *keys) {
        // A value that is no array is replaced by an empty one, so the host itself is kept.
        const auto names = core::cast<core::Array>(setting->objectForKey(key));
        _unmonitoredEntries->setObjectForKey(
            names ? core::Id(names) : core::Id(core::Array::with({})), key);
    }
    // A host is monitored also when none of its databases is: an empty entry stays one.
    for (const core::Id &key : *keys) {
        // The names below come from `setting`, because addMonitoredHost has already removed the
        // host from _unmonitoredEntries by then.
        const QString host = core::textOf(key);
        if (addMonitoredHost(host))
            addMonitoredDatabasesOnHost(
                strings(core::cast<core::Array>(setting->objectForKey(key))), host);
    }
}

void FBDatabasesManager::notifyObservers()
{
    // Written before the posting, so an observer that reads the setting finds the new state.
    writeMonitoredDatabasesToDefaults();
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        FBMMonitoredDatabasesChangedNotification, core::Id(this));
}

void FBDatabasesManager::scheduleNotice()
{
    // Even a delay of 0 goes through the run loop, so the current event finishes first. Requests
    // are not merged here: adding two databases queues two notices, each with its own write and
    // posting.
    core::performSelectorWithObjectAfterDelay(core::Id(this), core::Selector("notifyObservers"),
                                              nullptr, 0.0);
}

} // namespace panelore
