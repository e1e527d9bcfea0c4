#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <QByteArray>
#include <QString>

namespace dbclient {

// The launcher password never crosses the network: the launcher keeps a salt and
// key = PBKDF2-HMAC-SHA256 of the password, and a TCP client proves that it knows the
// password with HMAC(key, nonce + verb + name [+ options]) over the nonce of its
// connection, so that nobody on the path can change what a proved request does.
class DBCLIENT_EXPORT LauncherKey
{
public:
    [[nodiscard]] static QByteArray derive(const QString &password, const QByteArray &salt);
    [[nodiscard]] static QString proof(const QByteArray &key, const QString &nonce,
                                       const QString &verb, const QString &name,
                                       const QString &options = {});
    // Compares a given proof with the expected one in constant time.
    [[nodiscard]] static bool matches(const QString &expected, const QString &given);
};

} // namespace dbclient
