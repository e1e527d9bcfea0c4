#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"

#include <QString>
#include <QStringList>

namespace core {

// A host of the network, known by its name. Making one costs nothing: the name is all it
// holds, and its addresses are looked up (IPv4 and IPv6, through the system's resolver)
// only when they are asked for, each time anew. Hosts of one name are equal; names compare
// without regard to case, as the network's names do.
class CORE_EXPORT Host : public Object
{
    CORE_OBJECT(Host)
public:
    explicit Host(QString name = {});
    ~Host() override;
    static Ref<Host> hostWithName(const QString &name);

    [[nodiscard]] const QString &name() const { return _name; }
    // The host's addresses as text ("127.0.0.1", "::1"), IPv4 first, each once; empty when
    // the name does not resolve. Blocks while the resolver works.
    [[nodiscard]] QStringList addresses() const;
    // The first of them; null when there is none.
    [[nodiscard]] QString address() const;

    bool isEqual(const Object *other) const override;
    size_t hash() const override;
    QString description() const override;

private:
    QString _name;
};

} // namespace core
