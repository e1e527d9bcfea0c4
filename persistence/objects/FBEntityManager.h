#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

#include <QStringList>

#include <cstdint>

namespace keelstone {

// The process's one table of entity names: the position of a name is the small integer
// that global IDs carry for it. Identifiers are handed out 0, 1, 2 ... in the order names
// are first asked for, so they differ between processes; the table only grows.
class KEELSTONE_EXPORT FBEntityManager : public core::Object
{
    CORE_OBJECT(FBEntityManager)
public:
    // Made on first use and kept for the whole process.
    static FBEntityManager *manager();

    // The name's position, appending a name not yet known. A nil (null) name raises the
    // invalid-argument exception "identifierForEntityName:: entityName must not be nil".
    std::int32_t identifierForEntityName(const QString &entityName);
    // nil (a null text) for a negative identifier or one past the table.
    [[nodiscard]] QString entityNameForIdentifier(std::int32_t identifier) const;

private:
    QStringList _entities;
};

} // namespace keelstone
