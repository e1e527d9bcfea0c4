/*
 * Derives a key from a password, makes a hex proof from that key for one request, and compares
 * proofs. Both sides must pass the same nonce, verb, name and options to get equal proofs.
 */
#include "LauncherKey.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace dbclient {

QByteArray LauncherKey::derive(const QString &password, const QByteArray &salt)
{
    // PBKDF2-HMAC-SHA256, one block.
    const int iterations = 100000;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    mac.addData(salt);
    // The block number 1, big-endian, as PBKDF2 wants it; one SHA-256 block makes the key 32 bytes
    // long.
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        // Clears the data but keeps the password as the key.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype k = 0; k < out.size(); ++k)
            out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

QString LauncherKey::proof(const QByteArray &key, const QString &nonce, const QString &verb,
                           const QString &name, const QString &options)
{
    QByteArray text = nonce.toUtf8() + '\n' + verb.toUtf8() + '\n' + name.toUtf8();
    // Empty options add no newline either, so the proof equals one made without options.
    if (!options.isEmpty())
        text += '\n' + options.toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256).toHex());
}

bool LauncherKey::matches(const QString &expected, const QString &given)
{
    // An empty expected proof matches nothing, not even an empty given one.
    if (expected.isEmpty() || expected.size() != given.size())
        return false;
    int diff = 0;
    // Differences are gathered without an early exit, so the time does not tell where the first
    // one is.
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= expected.at(i).unicode() ^ given.at(i).unicode();
    return diff == 0;
}

} // namespace dbclient
