#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Result.h"

#include <sys/types.h>

namespace core {

// The user id of the process at the other end of a local connection, for checking who
// talks to a service. A TCP connection counts only when both ends are on the loopback
// interface; the answer then comes from the kernel's socket table (socket diagnostics
// over netlink, or /proc/net/tcp and tcp6 where that is not available), and only once a
// process owns the peer's end: until the serving process has accepted the connection the
// kernel reports user 0 (or the listening socket's owner, which need not be the process
// that accepts), so the answer is the error isNotAcceptedYet tells. A Unix socket answers
// its peer's credentials. Anything else is an error, never a guess.
class CORE_EXPORT PeerCredentials
{
public:
    // Chooses by the socket's family.
    static Result<uid_t> peerUserId(int fd);
    static Result<uid_t> peerUserIdOfTcpConnection(int fd);
    static Result<uid_t> peerUserIdOfUnixSocket(int fd);
    // The two sources of the TCP answer, one by one.
    static Result<uid_t> peerUserIdFromSocketDiagnostics(int fd);
    static Result<uid_t> peerUserIdFromProcNet(int fd);
    // Whether the answer is that no process has accepted the connection yet.
    static bool isNotAcceptedYet(const Result<uid_t> &answer);
};

} // namespace core
