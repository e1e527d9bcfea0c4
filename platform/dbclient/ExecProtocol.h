#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace dbclient {

// The line protocol between the launcher and its clients, and the rules both sides share.
// A line is UTF-8 fields separated by tabs and ended by a newline; '%', tab, CR, LF and
// other control characters inside a field are percent-escaped.
//   request:   <id> VERB args...
//   reply:     <id> OK fields...   or   <id> ERR <code> <text>
//   broadcast: * BROADCAST <text>
namespace ExecProtocol {

inline constexpr int DefaultTcpPort = 20021;
inline constexpr int MaxLineLength = 64 * 1024;

[[nodiscard]] QByteArray escapeField(const QString &field);
[[nodiscard]] QString unescapeField(QByteArrayView field);
[[nodiscard]] DBCLIENT_EXPORT QByteArray encodeLine(const QStringList &fields);
[[nodiscard]] DBCLIENT_EXPORT QStringList decodeLine(QByteArrayView line);

// ^[A-Za-z0-9][A-Za-z0-9_.-]{0,62}$ : a name that can never climb out of its folder.
[[nodiscard]] DBCLIENT_EXPORT bool isValidDatabaseName(const QString &name);
// Trimmed, inner white space removed, case kept.
[[nodiscard]] QString compactDatabaseName(const QString &name);

// The launcher's local socket: $QUILLARY_LAUNCHER_SOCKET when set; as root
// /run/quillary/launcher.sock; else $XDG_RUNTIME_DIR/quillary/launcher.sock, or, without
// XDG_RUNTIME_DIR, /tmp/quillary-<uid>/launcher.sock (its folder checked before use).
[[nodiscard]] DBCLIENT_EXPORT QString defaultSocketPath();

// core::InstallPaths::ensurePrivateFolder, which the launcher's folders and the
// application's hand-over socket share.
DBCLIENT_EXPORT core::Result<void> ensurePrivateFolder(const QString &path, uid_t owner,
                                                       gid_t group, bool create);

// Launcher password proofs: the launcher keeps salt and key = PBKDF2-HMAC-SHA256 of the
// password; a TCP client proves knowledge with HMAC(key, nonce + verb + name), so the
// password never crosses the network.
[[nodiscard]] DBCLIENT_EXPORT QByteArray deriveKey(const QString &password, const QByteArray &salt);
[[nodiscard]] DBCLIENT_EXPORT QString proof(const QByteArray &key, const QString &nonce,
                                            const QString &verb, const QString &name);

} // namespace ExecProtocol
} // namespace dbclient
