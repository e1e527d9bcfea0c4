#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace dbclient {
class FBExecHandler;
}

namespace panelore {

class FBDatabaseController;

// One monitored host: its launcher handler and the database controllers kept for it, by
// the launcher's compacted name (every look-up by name compacts first). It is also the
// keeper of the launcher passwords of all hosts: one dictionary for the process, in memory
// only, filled from the password panel and emptied of a host's password when the launcher
// refuses a request made with it. Nothing of it reaches a file, the settings or the log.
class PANELORE_EXPORT FBHostController : public core::Object
{
    CORE_OBJECT(FBHostController)
public:
    FBHostController();
    ~FBHostController() override;

    // The host's password; when none is kept and a host is named, the password panel asks
    // and its answer is kept (an empty one too). None when the user cancels.
    static std::optional<QString> passwordForHost(const QString &host);
    static void removePasswordForHost(const QString &host);

    // nil when the host has no reachable launcher: Panelore message 7 (the launcher's
    // error, the host) is shown at once.
    static core::Ref<FBHostController> initWithHost(const QString &host);

    [[nodiscard]] const QString &hostname() const { return _hostname; }
    [[nodiscard]] const core::Ref<dbclient::FBExecHandler> &execHandler() const { return _exec; }

    // Keep a controller for the name unless one is kept already: created by the launcher
    // when it does not know the name, or only monitored (a name the launcher does not know
    // is then not kept).
    void createDatabaseWithOptions(const QString &name, const QString &options);
    void addMonitoredDatabaseWithOptions(const QString &name, const QString &options);
    void removeMonitoredDatabase(const QString &name);
    // The compacted names of the kept controllers, in the order they were kept.
    [[nodiscard]] QStringList monitoredDatabases() const;
    [[nodiscard]] core::Ref<core::Array> databaseControllers() const;
    // The names the launcher knows; the same less the monitored ones.
    [[nodiscard]] QStringList allAvailableDatabases();
    [[nodiscard]] QStringList availableDatabases();
    [[nodiscard]] core::Ref<FBDatabaseController>
    databaseControllerForDatabaseNamed(const QString &name) const;

private:
    void keep(const QString &name, const QString &options, bool create);

    QString _hostname;
    core::Ref<core::MutableDictionary> _databaseControllerDic;
    core::Ref<dbclient::FBExecHandler> _exec; // the client's handler of the host, shared
};

} // namespace panelore
