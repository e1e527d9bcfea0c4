/*
 * Derives the text a connection sends as its password: the user is upper-cased before hashing, so
 * "bob" and "BOB" share one digest, while a non-empty argument to effectivePassword passes through
 * unhashed.
 */
#include "FBPasswordDigest.h"

#include <QCryptographicHash>

namespace dbclient {

QString FBPasswordDigest::digestPassword(const QString &password, const QString &user)
{
    QByteArray text = "FB1:" + user.toUpper().toUtf8() + ':' + password.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QString FBPasswordDigest::emptyToken(const QString &user)
{
    return digestPassword(QString(), user);
}

QString FBPasswordDigest::effectivePassword(const QString &passwordOrDigest, const QString &user)
{
    return passwordOrDigest.isEmpty() ? emptyToken(user) : passwordOrDigest;
}

} // namespace dbclient
