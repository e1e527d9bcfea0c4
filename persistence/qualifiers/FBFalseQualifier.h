#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBKeyIsNullQualifier.h"

namespace keelstone {

// A condition no stored row satisfies: the entity's primary key is null.
class KEELSTONE_EXPORT FBFalseQualifier : public FBKeyIsNullQualifier
{
    CORE_OBJECT(FBFalseQualifier)
public:
    explicit FBFalseQualifier(const QString &key);
    // On the entity's primaryKeyAttributeName.
    static core::Ref<FBFalseQualifier> qualifierForEntity(const core::Ref<FBEntity> &entity);
};

} // namespace keelstone
