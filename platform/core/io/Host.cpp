/*
 * Turns a host name into address texts by asking the system's resolver afresh at each request, and
 * compares and hashes hosts by name alone, without a lookup. address takes the first entry of
 * addresses, so asking for one address costs a full lookup.
 */
#include "Host.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/values/String.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace core {

CORE_DEFINE_CLASS(Host, Object, "Host")
{
    c.method("name", [](Host &h) { return Id(str(h.name())); });
    c.method("address", [](Host &h) { return Id(str(h.address())); });
}

Host::Host(QString name) : _name(std::move(name)) {}

Host::~Host() = default;

Ref<Host> Host::hostWithName(const QString &name)
{
    return make<Host>(name);
}

QStringList Host::addresses() const
{
    if (_name.isEmpty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list an address once per type; asking for streams
    // alone cuts these repeats.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(_name.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    QStringList v4, v6;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        QStringList *list = nullptr;
        const void *bytes = nullptr;
        if (a->ai_family == AF_INET) {
            list = &v4;
            bytes = &reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr;
        } else if (a->ai_family == AF_INET6) {
            list = &v6;
            bytes = &reinterpret_cast<const sockaddr_in6 *>(a->ai_addr)->sin6_addr;
        }
        // An entry of another family leaves list null and is passed over before bytes is read.
        if (!list || !::inet_ntop(a->ai_family, bytes, text, sizeof text))
            continue;
        const QString address = QString::fromLatin1(text);
        if (!list->contains(address))
            list->append(address);
    }
    ::freeaddrinfo(found);
    return v4 + v6;
}

QString Host::address() const
{
    const QStringList all = addresses();
    return all.isEmpty() ? QString() : all.first();
}

bool Host::isEqual(const Object *other) const
{
    const auto *host = dynamic_cast<const Host *>(other);
    return host && host->_name.compare(_name, Qt::CaseInsensitive) == 0;
}

size_t Host::hash() const
{
    // Folds case because isEqual ignores it: LOCALHOST and localhost are equal and so need one
    // hash.
    return qHash(_name.toLower());
}

QString Host::description() const
{
    return QStringLiteral("<Host: %1>").arg(_name);
}

} // namespace core
