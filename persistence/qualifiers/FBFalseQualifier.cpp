/*
 * Only chooses the key; evaluation and SQL are inherited from the null test.
 */
#include "FBFalseQualifier.h"

#include <persistence/model/FBEntity.h>

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBFalseQualifier, FBKeyIsNullQualifier, "FBFalseQualifier") {}

FBFalseQualifier::FBFalseQualifier(const QString &key) : FBKeyIsNullQualifier(key) {}

core::Ref<FBFalseQualifier> FBFalseQualifier::qualifierForEntity(const core::Ref<FBEntity> &entity)
{
    // The entity must not be nil, since its key name is read here.
    return core::make<FBFalseQualifier>(entity->primaryKeyAttributeName());
}

} // namespace keelstone
