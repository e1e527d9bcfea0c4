#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBOrQualifier.h"

namespace keelstone {

// key IS NULL OR key = 0, as a disjunction of those two members.
class KEELSTONE_EXPORT FBKeyIsNullOrZeroQualifier : public FBOrQualifier
{
    CORE_OBJECT(FBKeyIsNullOrZeroQualifier)
public:
    explicit FBKeyIsNullOrZeroQualifier(const std::vector<core::Ref<FBQualifier>> &qualifiers);
    static core::Ref<FBQualifier> qualifierWithKey(const QString &key);
};

} // namespace keelstone
