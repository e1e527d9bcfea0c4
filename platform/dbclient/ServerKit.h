#pragma once

#include <QString>
#include <QStringList>

namespace dbclient {

// The server kit: what every new database holds besides the application's tables — the
// internal schema "_FB" (configuration, users' default schemas, key counters), the
// system user "_SYSTEM" with its schema, and the compatibility schema
// "INFORMATION_SCHEMA". The launcher runs these statements as the bootstrap superuser,
// in one transaction, when it creates a database.
class ServerKit
{
public:
    static constexpr int Version = 1;
    // The name of the one server database of each cluster.
    static QString databaseName() { return QStringLiteral("fbdata"); }
    // The internal bootstrap superuser (peer authentication only).
    static QString bootstrapUser() { return QStringLiteral("fbexec"); }
    // `systemVerifier` is the SCRAM verifier of "_SYSTEM"'s empty-password token, made
    // on the client side so that no password or digest reaches the server's log.
    [[nodiscard]] static QStringList statements(bool rlpriv, const QString &systemVerifier);
};

} // namespace dbclient
