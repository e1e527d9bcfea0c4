#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace dbclient {

// The line protocol between the launcher and its clients. A line is UTF-8 fields
// separated by tabs and ended by a newline; '%', tab, CR, LF and other control
// characters inside a field are percent-escaped.
//   request:   <id> VERB args...
//   reply:     <id> OK fields...   or   <id> ERR <code> <text>
//   broadcast: * BROADCAST <text>
namespace ExecProtocol {

inline constexpr int DefaultTcpPort = 20021;
inline constexpr int MaxLineLength = 64 * 1024;

[[nodiscard]] DBCLIENT_EXPORT QByteArray encodeLine(const QStringList &fields);
[[nodiscard]] DBCLIENT_EXPORT QStringList decodeLine(QByteArrayView line);

// The complete lines at the start of a buffer, decoded, and how many bytes they took;
// the rest is an unfinished line. A line (or an unfinished rest) longer than
// MaxLineLength is an error: the peer is not speaking this protocol.
struct Lines
{
    std::vector<QStringList> lines;
    qsizetype consumed = 0;
};
[[nodiscard]] DBCLIENT_EXPORT core::Result<Lines> readLines(QByteArrayView bytes);

} // namespace ExecProtocol
} // namespace dbclient
