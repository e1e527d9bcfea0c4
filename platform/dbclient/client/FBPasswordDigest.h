#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <QString>

namespace dbclient {

// The digest sent in place of a password: lower-case hex SHA-256 of
// "FB1:" + upper-cased user + ":" + password. It is the effective password of the
// server; the server keeps only a SCRAM verifier of it.
class DBCLIENT_EXPORT FBPasswordDigest
{
public:
    [[nodiscard]] static QString digestPassword(const QString &password, const QString &user);
    // The effective password of a user who has none: the server has no empty passwords,
    // so "" stands for the digest of the empty text.
    [[nodiscard]] static QString emptyToken(const QString &user);
    // What a connection sends for a password given as "" or as a digest.
    [[nodiscard]] static QString effectivePassword(const QString &passwordOrDigest,
                                                   const QString &user);
};

} // namespace dbclient
