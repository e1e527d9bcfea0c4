/*
 * Keeps one PEM file for each host and port and hands out its path. A kept file is returned
 * without touching the network; otherwise the code connects over TCP, asks a PostgreSQL server for
 * TLS, copies the certificate out of the handshake and stores it. Host and port alone decide the
 * file name, so the message about a changed certificate names the very file that the pinning
 * wrote.
 */
#include "ServerCertificates_p.h"

#include <platform/core/io/InstallPaths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace dbclient::detail {

namespace {

// Closes the descriptor on every way out of a function; a negative one means no connection and is
// left alone.
struct Closer
{
    int fd;
    ~Closer()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Tries the resolver's addresses in order, IPv6 and IPv4 alike, and returns the first connected
// descriptor, which the caller must close, or -1.
int connectTcp(const QString &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints,
                      &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // As long as the connection itself may take.
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            // The loop goes on only while fd is negative, and a closed number must not be returned
            // as a connection.
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// The certificate a server shows, in PEM, from a TLS handshake and no more: nothing of a
// login is sent.
core::Result<QByteArray> serverCertificate(const QString &host, int port)
{
    const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
    Closer socket{connectTcp(host, port)};
    if (socket.fd < 0)
        return core::fail(QStringLiteral("Cannot reach the database server at %1").arg(where));
    // The server's request to begin TLS: length 8, code 1234.5679.
    const unsigned char request[8] = {0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
    char answer = 0;
    // Exactly one byte is read, so that whatever follows it stays in the socket for the TLS
    // library. 'S' means that the server goes on with TLS; a closed peer gives an error here, not
    // SIGPIPE.
    if (::send(socket.fd, request, sizeof(request), MSG_NOSIGNAL) != ssize_t(sizeof(request)) ||
        ::recv(socket.fd, &answer, 1, 0) != 1 || answer != 'S')
        return core::fail(QStringLiteral("The database server at %1 offers no TLS").arg(where));
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()),
                                                          SSL_CTX_free);
    if (!ctx)
        return core::fail(QStringLiteral("No TLS context"));
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    // No verification is set on the context, and OpenSSL's client default then finishes the
    // handshake with a self-signed certificate too; the point here is to obtain it.
    if (!ssl || SSL_set_fd(ssl.get(), socket.fd) != 1 || SSL_connect(ssl.get()) != 1)
        return core::fail(
            QStringLiteral("No TLS handshake with the database server at %1").arg(where));
    // The get1 call returns a reference of its own, hence the matching X509_free.
    std::unique_ptr<X509, decltype(&X509_free)> cert(SSL_get1_peer_certificate(ssl.get()),
                                                     X509_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    if (!cert || !out || PEM_write_bio_X509(out.get(), cert.get()) != 1)
        return core::fail(
            QStringLiteral("The database server at %1 shows no certificate").arg(where));
    SSL_shutdown(ssl.get());
    char *data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    // The data still belongs to the memory BIO, so it is copied before that is freed.
    return QByteArray(data, int(n));
}

} // namespace

QString pinnedCertificatePath(const QString &host, int port)
{
    // Host names and addresses only: anything else in a file name is spelled out.
    QString name;
    // The underscore is spelled out too, so two hosts cannot share a name by accident: "::1"
    // becomes "_003a_003a1" and "db_1" becomes "db_005f1". Lower case makes "DB" and "db" one
    // host.
    for (const QChar c : host.toLower())
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') ||
                        c == QLatin1Char('-')
                    ? QString(c)
                    : QStringLiteral("_%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return core::InstallPaths::userConfigFolder() +
           QStringLiteral("/certificates/%1-%2.pem").arg(name).arg(port);
}

core::Result<QString> pinnedCertificate(const QString &host, int port)
{
    const QString path = pinnedCertificatePath(host, port);
    const QString folder = QFileInfo(path).path();
    // Only the parent is made here; the certificate folder itself is left to ensurePrivateFolder,
    // which creates or checks it with this user as owner.
    QDir().mkpath(QFileInfo(folder).path());
    auto privateFolder =
        core::InstallPaths::ensurePrivateFolder(folder, ::geteuid(), ::getegid(), true);
    if (!privateFolder)
        return core::fail(privateFolder.error());
    // A kept certificate is returned as it is; the server is not asked again.
    if (QFileInfo::exists(path))
        return path;
    auto cert = serverCertificate(host, port);
    if (!cert)
        return core::fail(cert.error());
    // QSaveFile puts the file in place only at commit, so a failed write leaves no partial
    // certificate that the next call would find and return. The permissions are narrowed before
    // the content is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(*cert) != cert->size() || !file.commit())
        return core::fail(QStringLiteral("Cannot keep the certificate of %1:%2 in %3")
                              .arg(host)
                              .arg(port)
                              .arg(path));
    return path;
}

QString changedCertificateMessage(const QString &host, int port)
{
    return QStringLiteral("The database server at %1:%2 shows another certificate than the one "
                          "it showed first: it may be another server in its place. If its "
                          "certificate was replaced on purpose, forget the old one by removing "
                          "%3")
        .arg(host)
        .arg(port)
        .arg(pinnedCertificatePath(host, port));
}

} // namespace dbclient::detail
