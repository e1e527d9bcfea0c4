#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QString>
#include <QStringList>

namespace panelore {

class FBDatabaseController;
class FBHostController;

// Posted with the manager as object once the monitored set changed (after the current event).
inline const QString FBMMonitoredDatabasesChangedNotification =
    QStringLiteral("FBMMonitoredDatabasesChangedNotification");

// The registry of the monitored hosts and databases of the process, remembered across runs
// in the user setting "MonitoredDatabases": host name -> array of compacted database names
// (empty for a host without databases). The setting is read when the manager is first
// used. A host that cannot be monitored while it is read is skipped and the reading goes
// on; its entry stays in the setting until the user removes that host, so a host that is
// down at start-up is not forgotten.
//
// Changes of the monitored set announce themselves after the current event: the setting
// is written and FBMMonitoredDatabasesChangedNotification posted, once per change.
class PANELORE_EXPORT FBDatabasesManager : public core::Object
{
    CORE_OBJECT(FBDatabasesManager)
public:
    FBDatabasesManager();
    ~FBDatabasesManager() override;

    static core::Ref<FBDatabasesManager> sharedManager();
    // Forgets the shared manager (tests that start launchers of their own); the next use
    // reads the setting anew.
    static void resetSharedManager();

    // NO for an empty name or a host without launcher; YES when the host is monitored
    // (already, or now: then the setting is written at once).
    bool addMonitoredHost(const QString &host);
    void removeMonitoredHost(const QString &host);
    [[nodiscard]] QStringList monitoredHosts() const;
    [[nodiscard]] core::Ref<FBHostController> hostControllerForHost(const QString &host) const;

    // The host is added first when needed (NO when it cannot be); YES also when the
    // launcher does not know the name and nothing was added.
    bool addMonitoredDatabaseOnHostWithOptions(const QString &name, const QString &host,
                                               const QString &options);
    bool addMonitoredDatabaseOnHost(const QString &name, const QString &host);
    // NO at the first name that cannot be added.
    bool addMonitoredDatabasesOnHost(const QStringList &names, const QString &host);
    // A host not monitored becomes monitored (with no databases).
    void removeMonitoredDatabaseFromHost(const QString &name, const QString &host);
    // nil when the host is not monitored.
    [[nodiscard]] QStringList monitoredDatabasesOnHost(const QString &host) const;
    [[nodiscard]] core::Ref<core::Array> databaseControllers() const;

    // Creates the database on the host when the launcher does not know it (options
    // "-rlpriv" by default) and monitors it.
    void createDatabaseOnHost(const QString &name, const QString &host);
    void createDatabaseOnHostWithOptions(const QString &name, const QString &host,
                                         const QString &options);
    // The database monitored first when needed; nil when that fails.
    core::Ref<FBDatabaseController> databaseControllerForDatabaseHost(const QString &name,
                                                                      const QString &host);
    // The names the host's launcher knows (all, or those not monitored), sorted; an empty
    // list when the host cannot be monitored.
    QStringList availableDatabasesOnHostShowAll(const QString &host, bool showAll);
    QStringList availableDatabasesOnHost(const QString &host);

    void writeMonitoredDatabasesToDefaults();
    void readMonitoredDatabasesFromDefaults();
    // Writes the setting and posts FBMMonitoredDatabasesChangedNotification.
    void notifyObservers();

private:
    void scheduleNotice();

    core::Ref<core::MutableDictionary> _hostControllerDic;
    // Entries of the setting whose hosts could not be monitored (or are not read yet),
    // written back with the others.
    core::Ref<core::MutableDictionary> _unmonitoredEntries;
};

} // namespace panelore
