/*
 * Keeps one descriptor per protocol name in a process-wide table and answers lookups by walking a
 * protocol and those it inherits. Because descriptors are created on first mention and never
 * freed, raw pointers to them can be stored freely, and a protocol may inherit one whose
 * definition has not run yet.
 */
#include "Protocol.h"

#include "Class.h"

#include <QHash>

#include <memory>

namespace core {

namespace {
// Never destroyed, like the classes that conform to its protocols.
QHash<QString, Protocol *> &protocols()
{
    // Built on first use, because registrars in other source files may call in during static
    // initialization, in no fixed order.
    static auto *table = new QHash<QString, Protocol *>;
    return *table;
}
} // namespace

Protocol *Protocol::named(const QString &name)
{
    auto &t = protocols();
    auto it = t.constFind(name);
    if (it != t.constEnd())
        return it.value();
    auto *p = new Protocol(name); // lives for the process
    t.insert(name, p);
    return p;
}

Protocol *Protocol::existing(const QString &name)
{
    return protocols().value(name, nullptr);
}

// A protocol's own entry wins over inherited ones, which are searched depth first in the order
// added. The result points into _methods, so a later method() call on that protocol may invalidate
// it.
const MethodDescription *Protocol::descriptionFor(Selector sel) const
{
    for (const auto &m : _methods)
        if (m.selector == sel)
            return &m;
    for (const Protocol *p : _inherited)
        if (const MethodDescription *d = p->descriptionFor(sel))
            return d;
    return nullptr;
}

bool Protocol::conformsTo(const Protocol *other) const
{
    if (this == other)
        return true;
    for (const Protocol *p : _inherited)
        if (p->conformsTo(other))
            return true;
    return false;
}

Protocol &Protocol::inherits(const QString &name)
{
    _inherited.push_back(named(name));
    return *this;
}

Protocol &Protocol::method(const char *sel, const char *types, bool required)
{
    _methods.push_back({Selector(sel), QByteArray(types), required});
    return *this;
}

namespace detail {
Protocol *protocolNamed(const char *name)
{
    return Protocol::named(QString::fromUtf8(name));
}
} // namespace detail

} // namespace core
