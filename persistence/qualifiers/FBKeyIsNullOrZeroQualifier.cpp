/*
 * Builds a disjunction that treats a missing value and a zero alike; evaluation and SQL are left
 * to FBOrQualifier.
 */
#include "FBKeyIsNullOrZeroQualifier.h"

#include "CompoundQualifier_p.h"
#include "FBKeyIsNullQualifier.h"
#include "FBKeyValueQualifier.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBKeyIsNullOrZeroQualifier, FBOrQualifier, "FBKeyIsNullOrZeroQualifier") {}

FBKeyIsNullOrZeroQualifier::FBKeyIsNullOrZeroQualifier(
    const std::vector<core::Ref<FBQualifier>> &qualifiers)
    : FBOrQualifier(qualifiers)
{
}

core::Ref<FBQualifier> FBKeyIsNullOrZeroQualifier::qualifierWithKey(const QString &key)
{
    // With two members the helper makes an instance of this class. A missing value meets the first
    // member, 0 the second, and 5 neither.
    return detail::compoundQualifier<FBKeyIsNullOrZeroQualifier>(
        {FBKeyIsNullQualifier::qualifierWithKey(key),
         FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
             key, core::Selector("isEqualTo:"), core::num(0))});
}

} // namespace keelstone
