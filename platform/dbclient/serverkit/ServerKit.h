#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <QString>
#include <QStringList>

namespace dbclient {

// The server kit: what every database holds besides the application's tables — the
// internal schema "_FB" (configuration, users, groups, default row privileges, key
// counters and the functions through which all role work goes), the system user
// "_SYSTEM" with its schema, and the compatibility schema "INFORMATION_SCHEMA". The
// launcher runs these statements as the bootstrap superuser, in one transaction: the
// whole kit when it creates a database, the steps above a database's version when it
// starts one made by an older kit.
class DBCLIENT_EXPORT ServerKit
{
public:
    // Version 1: configuration, "_SYSTEM", key counters. Version 2: users, groups, row
    // privileges, catalogs and the compatibility views. Version 3: a session whose role
    // is a group writes no row and does no role work. Version 4: dropping a column keeps
    // the table's key counter and default privileges. Version 5: no network login while
    // "_SYSTEM" has no password.
    static constexpr int Version = 5;
    // The name of the one server database of each cluster.
    static QString databaseName() { return QStringLiteral("fbdata"); }
    // The internal bootstrap superuser (peer authentication only).
    static QString bootstrapUser() { return QStringLiteral("fbexec"); }
    // The hidden columns of every table: the row's owner, group and privilege mask.
    static QString rowOwnerColumn() { return QStringLiteral("_ROW_OWNER"); }
    static QString rowGroupColumn() { return QStringLiteral("_ROW_GROUP"); }
    static QString rowPrivilegesColumn() { return QStringLiteral("_ROW_PRIVS"); }
    [[nodiscard]] static bool isHiddenColumn(const QString &name);

    // The whole kit up to `version` (tests make older databases with a lower one).
    // `systemVerifier` is the SCRAM verifier of "_SYSTEM"'s empty-password token, made
    // on the client side so that no password or digest reaches the server's log.
    [[nodiscard]] static QStringList statements(bool rlpriv, const QString &systemVerifier,
                                                int version = Version);
    // The steps that bring a database of kit `fromVersion` to this kit's version.
    [[nodiscard]] static QStringList upgradeStatements(int fromVersion);
    // The statement that answers a database's kit version (one row, one column).
    [[nodiscard]] static QString versionQuery();
};

} // namespace dbclient
