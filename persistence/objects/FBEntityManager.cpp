/*
 * Numbers entity names by their position in one growing list and turns such a number back into its
 * name.
 */
#include "FBEntityManager.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBEntityManager, core::Object, "FBEntityManager") {}

FBEntityManager *FBEntityManager::manager()
{
    // The reference held by this static keeps the instance alive, so callers may use the bare
    // pointer without owning it.
    static const core::Ref<FBEntityManager> instance = core::make<FBEntityManager>();
    return instance.get();
}

std::int32_t FBEntityManager::identifierForEntityName(const QString &entityName)
{
    if (entityName.isNull())
        core::Exception::raise(
            core::InvalidArgumentException,
            QStringLiteral("identifierForEntityName:: entityName must not be nil"));
    // The first new name gets 0, the next 1. Entries must not be removed or reordered, or numbers
    // already held by global IDs would mean other entities.
    const qsizetype at = _entities.indexOf(entityName);
    if (at >= 0)
        return std::int32_t(at);
    _entities.append(entityName);
    return std::int32_t(_entities.size() - 1);
}

QString FBEntityManager::entityNameForIdentifier(std::int32_t identifier) const
{
    if (identifier < 0 || identifier >= _entities.size())
        return {};
    return _entities.at(identifier);
}

} // namespace keelstone
