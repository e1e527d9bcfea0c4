/*
 * Turns lists of fields into protocol lines and back, and holds the naming, socket path and
 * password rules that go with them. Escaping keeps tabs and newlines out of a field, so a line can
 * be cut at those bytes first and each piece unescaped afterwards. The password functions work in
 * two steps: a slow derivation gives a key, and the key then signs one particular request.
 */
#include "ExecProtocol.h"

#include <platform/core/io/InstallPaths.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace dbclient::ExecProtocol {

QByteArray escapeField(const QString &field)
{
    QByteArray utf8 = field.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        auto c = static_cast<unsigned char>(ch);
        // The percent sign is escaped too, or a literal "%09" in a field would come back as a tab.
        // A real tab becomes "%09" and "50%" becomes "50%25"; bytes from 0x80 up, parts of UTF-8
        // sequences, pass unchanged.
        if (c == '%' || c < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789ABCDEF";
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        } else {
            out.append(ch);
        }
    }
    return out;
}

QString unescapeField(QByteArrayView field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field.toByteArray()));
}

QByteArray encodeLine(const QStringList &fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            line.append('\t');
        line.append(escapeField(fields.at(i)));
    }
    // The fields "7", "STATUS", "a b" give those three texts with a tab between them and one
    // newline at the end; an empty list gives a bare newline.
    line.append('\n');
    return line;
}

QStringList decodeLine(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    QStringList fields;
    // Splitting must come before unescaping, or an escaped tab would cut its field in two. Empty
    // fields are kept, so positions hold.
    for (QByteArrayView part : QByteArray(line.data(), line.size()).split('\t'))
        fields.append(unescapeField(part));
    return fields;
}

bool isValidDatabaseName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]{0,62}$"));
    return re.match(name).hasMatch();
}

// Removes white space only and checks nothing else: " my base " becomes "mybase", and a blank name
// becomes empty.
QString compactDatabaseName(const QString &name)
{
    QString out;
    for (QChar c : name)
        if (!c.isSpace())
            out.append(c);
    return out;
}

QString defaultSocketPath()
{
    // The environment variable wins even for root.
    QByteArray env = qgetenv("QUILLARY_LAUNCHER_SOCKET");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    if (::geteuid() == 0)
        return QStringLiteral("/run/quillary/launcher.sock");
    return core::InstallPaths::userRuntimeFolderPath() + QStringLiteral("/launcher.sock");
}

core::Result<void> ensurePrivateFolder(const QString &path, uid_t owner, gid_t group, bool create)
{
    return core::InstallPaths::ensurePrivateFolder(path, owner, group, create);
}

QByteArray deriveKey(const QString &password, const QByteArray &salt)
{
    // PBKDF2-HMAC-SHA256, one block.
    const int iterations = 100000;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    mac.addData(salt);
    // The block number 1, as four big-endian bytes, follows the salt. One SHA-256 block makes the
    // key 32 bytes long.
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    // The first round is done above, so counting from 1 gives 100000 rounds in total. Each round
    // hashes the previous result and is XORed into the output; changing the count changes every
    // key.
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype k = 0; k < out.size(); ++k)
            out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

QString proof(const QByteArray &key, const QString &nonce, const QString &verb, const QString &name)
{
    // The verb is part of the signed text, so a proof for START does not fit DELETE. The name must
    // be spelled exactly as it is sent.
    QByteArray text = nonce.toUtf8() + '\n' + verb.toUtf8() + '\n' + name.toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256).toHex());
}

} // namespace dbclient::ExecProtocol
