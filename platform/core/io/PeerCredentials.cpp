/*
 * Finds the user who owns the other end of a local connection. A Unix socket is answered by
 * SO_PEERCRED. For TCP, loopbackConnection reads both endpoints, and the kernel's table is then
 * searched for the socket that has them swapped, because the peer's own end is our remote one.
 * Netlink is asked first, the /proc tables second. Both report an end that no process holds yet
 * with one shared text, by which callers can tell this state from other failures.
 */
#include "PeerCredentials.h"

#include <QFile>
#include <QList>
#include <QString>

#include <array>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace core {

namespace {

// The 4-tuple of a TCP connection as the kernel keeps it: addresses in network order
// (an IPv4 address in the first word), ports in host order.
struct Endpoint
{
    // Starts as zeros, so an IPv4 address, which fills just the first word, leaves the other three
    // defined; the netlink request copies all 16 bytes.
    std::array<quint32, 4> address{};
    quint16 port = 0;
};

// The connection seen from our descriptor: local is our end, peer the other. Both ends share the
// one family.
struct Connection
{
    int family = AF_UNSPEC;
    Endpoint local;
    Endpoint peer;
};

bool isLoopback(int family, const Endpoint &e)
{
    const auto *b = reinterpret_cast<const unsigned char *>(e.address.data());
    if (family == AF_INET)
        return b[0] == 127;
    static const unsigned char v6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char v4Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(b, v6Loopback, 16) == 0 ||
           (std::memcmp(b, v4Mapped, 12) == 0 && b[12] == 127);
}

// Keeps the address bytes as they are and turns the port into host order, the form Endpoint
// promises. False for a family other than IPv4 and IPv6, with e left untouched.
bool endpointFrom(const sockaddr_storage &ss, Endpoint &e)
{
    if (ss.ss_family == AF_INET) {
        const auto &sa = reinterpret_cast<const sockaddr_in &>(ss);
        std::memcpy(e.address.data(), &sa.sin_addr, 4);
        e.port = ntohs(sa.sin_port);
        return true;
    }
    if (ss.ss_family == AF_INET6) {
        const auto &sa = reinterpret_cast<const sockaddr_in6 &>(ss);
        std::memcpy(e.address.data(), &sa.sin6_addr, 16);
        e.port = ntohs(sa.sin6_port);
        return true;
    }
    return false;
}

Result<Connection> loopbackConnection(int fd)
{
    sockaddr_storage local{}, peer{};
    socklen_t llen = sizeof local, plen = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &llen) < 0)
        return systemError(QStringLiteral("getsockname"), errno);
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &plen) < 0)
        return systemError(QStringLiteral("getpeername"), errno);
    int type = 0;
    socklen_t tlen = sizeof type;
    // Datagram sockets can be connected and have a peer name too; the type keeps them out.
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen) < 0 || type != SOCK_STREAM)
        return fail(QStringLiteral("not a TCP connection"));
    Connection c;
    c.family = local.ss_family;
    if (peer.ss_family != local.ss_family || !endpointFrom(local, c.local) ||
        !endpointFrom(peer, c.peer))
        return fail(QStringLiteral("not a TCP connection"));
    // Both ends must be loopback, since the table searched later knows the sockets of this machine
    // alone and cannot name a remote user.
    if (!isLoopback(c.family, c.local) || !isLoopback(c.family, c.peer))
        return fail(QStringLiteral("the peer is not on the loopback interface"));
    return c;
}

// The kernel's state of a connection request in its socket table (no user header names it).
constexpr int NewSynRecv = 12;

// Serves as an identity as well as a message: isNotAcceptedYet compares the whole text, so it has
// to be passed on without a prefix or addition.
const QString NotAcceptedYet =
    QStringLiteral("the peer's end of the connection has not been accepted yet");

// Asks the kernel for the one socket whose own end is `peer` and whose other end is
// `local`: the peer's socket. Its owner is the peer's user.
Result<uid_t> askSocketDiagnostics(int family, const Endpoint &peer, const Endpoint &local)
{
    int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0)
        return systemError(QStringLiteral("netlink socket"), errno);
    struct DiagRequest
    {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.body.sdiag_family = quint8(family);
    request.body.sdiag_protocol = IPPROTO_TCP;
    // Sets every state bit, so that a connection not yet accepted is found and reported as such
    // instead of as missing.
    request.body.idiag_states = ~0u;
    // The question is put from the peer's side. If our end is port 8080 and the client's is 40000,
    // the source port asked for is 40000 and the destination port 8080.
    request.body.id.idiag_sport = htons(peer.port);
    request.body.id.idiag_dport = htons(local.port);
    std::memcpy(request.body.id.idiag_src, peer.address.data(), 16);
    std::memcpy(request.body.id.idiag_dst, local.address.data(), 16);
    // No cookie is known for the peer's socket, so the kernel is told to match by addresses and
    // ports alone.
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do
        sent = ::sendto(nl, &request, sizeof request, 0,
                        reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel);
    while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        // Saved first, because close may overwrite errno.
        int err = errno;
        ::close(nl);
        return systemError(QStringLiteral("netlink send"), err);
    }
    // Aligned for nlmsghdr, because the bytes are read through a pointer to that type below.
    alignas(nlmsghdr) char buffer[8192];
    ssize_t n;
    do
        n = ::recv(nl, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    int err = errno;
    ::close(nl);
    if (n < 0)
        return systemError(QStringLiteral("netlink receive"), err);
    int left = int(n);
    for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, left);
         h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type == NLMSG_ERROR) {
            const auto *e = static_cast<const nlmsgerr *>(NLMSG_DATA(h));
            // Netlink carries errors as negative errno values: -ENOENT becomes ENOENT. A value
            // that is not negative is no expected answer here and turns into EPROTO.
            return systemError(QStringLiteral("socket diagnostics"),
                               e->error < 0 ? -e->error : EPROTO);
        }
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        const auto *m = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
        // Compares the reply with the question, so that a socket with other ends, such as a
        // listener on the same port, is not taken for the peer's. IPv4 uses the first 4 address
        // bytes, IPv6 all 16.
        if (ntohs(m->id.idiag_sport) == peer.port && ntohs(m->id.idiag_dport) == local.port &&
            std::memcmp(m->id.idiag_src, peer.address.data(), family == AF_INET ? 4 : 16) == 0 &&
            std::memcmp(m->id.idiag_dst, local.address.data(), family == AF_INET ? 4 : 16) == 0) {
            // Until the serving process has accepted the connection its end belongs to no
            // process (a request, or a socket waiting in the queue), and the kernel
            // answers user 0 for it: that is nobody's answer.
            if (m->idiag_state == TCP_SYN_RECV || m->idiag_state == NewSynRecv ||
                m->idiag_inode == 0)
                return fail(NotAcceptedYet);
            return uid_t(m->idiag_uid);
        }
    }
    return fail(QStringLiteral("socket diagnostics: the peer's socket was not found"));
}

// /proc/net/tcp writes each 32-bit word of an address as the hexadecimal of its native
// value, and ports in hexadecimal.
QByteArray procNetText(int family, const Endpoint &e)
{
    QByteArray out;
    int words = family == AF_INET ? 1 : 4;
    for (int i = 0; i < words; ++i)
        out += QByteArray::number(e.address[size_t(i)], 16).rightJustified(8, '0').toUpper();
    out += ':' + QByteArray::number(e.port, 16).rightJustified(4, '0').toUpper();
    return out;
}

} // namespace

Result<uid_t> PeerCredentials::peerUserId(int fd)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len) < 0)
        return systemError(QStringLiteral("getsockname"), errno);
    if (ss.ss_family == AF_UNIX)
        return peerUserIdOfUnixSocket(fd);
    // Families other than Unix end up here as well; loopbackConnection refuses those that are
    // neither IPv4 nor IPv6.
    return peerUserIdOfTcpConnection(fd);
}

Result<uid_t> PeerCredentials::peerUserIdOfTcpConnection(int fd)
{
    auto viaNetlink = peerUserIdFromSocketDiagnostics(fd);
    if (viaNetlink)
        return viaNetlink;
    auto viaProc = peerUserIdFromProcNet(fd);
    if (viaProc)
        return viaProc;
    // If either source says so, this text is returned alone. Joined with the other error, as
    // below, it would no longer match in isNotAcceptedYet.
    if (viaNetlink.error() == NotAcceptedYet || viaProc.error() == NotAcceptedYet)
        return fail(NotAcceptedYet);
    return fail(viaNetlink.error() + QStringLiteral("; ") + viaProc.error());
}

bool PeerCredentials::isNotAcceptedYet(const Result<uid_t> &answer)
{
    return !answer && answer.error() == NotAcceptedYet;
}

Result<uid_t> PeerCredentials::peerUserIdFromSocketDiagnostics(int fd)
{
    auto c = loopbackConnection(fd);
    if (!c)
        return c.failure();
    auto uid = askSocketDiagnostics(c->family, c->peer, c->local);
    if (!uid && c->family == AF_INET) {
        // The peer may be an IPv6 socket talking to an IPv4 address through a mapped one.
        Endpoint peer, local;
        for (auto [from, to] : {std::pair{&c->peer, &peer}, std::pair{&c->local, &local}}) {
            to->port = from->port;
            // Builds the mapped form ::ffff:a.b.c.d: two zero words, ffff in network order, then
            // the IPv4 word unchanged. to points at the outer peer or local, so the loop fills
            // both.
            to->address = {0, 0, htonl(0xffff), from->address[0]};
        }
        if (auto mapped = askSocketDiagnostics(AF_INET6, peer, local))
            return mapped;
    }
    return uid;
}

Result<uid_t> PeerCredentials::peerUserIdFromProcNet(int fd)
{
    auto c = loopbackConnection(fd);
    if (!c)
        return c.failure();
    struct Table
    {
        const char *path;
        int family;
        Endpoint peer, local;
    };
    std::vector<Table> tables;
    if (c->family == AF_INET) {
        tables.push_back({"/proc/net/tcp", AF_INET, c->peer, c->local});
        Endpoint peer, local;
        for (auto [from, to] : {std::pair{&c->peer, &peer}, std::pair{&c->local, &local}}) {
            to->port = from->port;
            to->address = {0, 0, htonl(0xffff), from->address[0]};
        }
        tables.push_back({"/proc/net/tcp6", AF_INET6, peer, local});
    } else {
        tables.push_back({"/proc/net/tcp6", AF_INET6, c->peer, c->local});
    }
    for (const Table &t : tables) {
        QFile file(QString::fromLatin1(t.path));
        // A table may be absent, as tcp6 is on a system without IPv6; the other one may still hold
        // the answer.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // In the peer's row its own end is the local column, so t.peer is matched against f[1] and
        // t.local against f[2].
        const QByteArray own = procNetText(t.family, t.peer);
        const QByteArray other = procNetText(t.family, t.local);
        file.readLine(); // the column titles
        for (;;) {
            // Reads until a line comes back empty, because files in /proc report size 0 and the
            // size cannot tell where they end.
            QByteArray line = file.readLine();
            if (line.isEmpty())
                break;
            // simplified shrinks the column padding to single spaces, which keeps the field
            // numbers steady: 7 is the user, 9 the inode.
            QList<QByteArray> f = line.simplified().split(' ');
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
            // Without an inode no process owns the end yet, and the user column says 0 or
            // the listening socket's owner, neither of which is the peer's.
            if (f.size() > 9 && f[1] == own && f[2] == other) {
                if (f[9] == "0")
                    return fail(NotAcceptedYet);
                bool ok = false;
                uint uid = f[7].toUInt(&ok);
                if (ok)
                    return uid_t(uid);
            }
        }
    }
    return fail(QStringLiteral("/proc/net/tcp: the peer's socket was not found"));
}

Result<uid_t> PeerCredentials::peerUserIdOfUnixSocket(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) < 0)
        return systemError(QStringLiteral("SO_PEERCRED"), errno);
    // cred starts as zeros, so this also refuses an answer left unfilled, which would otherwise
    // read as user 0.
    if (cred.pid == 0)
        return fail(QStringLiteral("SO_PEERCRED: no peer"));
    return uid_t(cred.uid);
}

} // namespace core
