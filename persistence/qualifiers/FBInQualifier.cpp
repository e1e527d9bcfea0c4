/*
 * Tests one key's value for membership in a fixed array, in memory through holdsValueOf and in SQL
 * through the renderer.
 */
#include "FBInQualifier.h"

#include "FBKeyComparisonQualifier.h"
#include "FBQualifierSQLRenderer.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBInQualifier, FBQualifier, "FBInQualifier") {}

// Replacing a nil array with an empty one lets holdsValueOf use _array without a check.
FBInQualifier::FBInQualifier(const QString &key, const core::Ref<core::Array> &array)
    : _key(key), _array(array ? array : core::Array::with({}))
{
}

core::Ref<FBQualifier> FBInQualifier::qualifierWithKeyArray(const QString &key,
                                                            const core::Ref<core::Array> &array)
{
    // A value of 7 is compared with itself and is not unequal, and a missing value fails every
    // operator but equality, so nothing matches.
    if (!array || array->isEmpty())
        return FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(
            key, core::Selector("isNotEqualTo:"), key);
    return core::make<FBInQualifier>(key, array);
}

bool FBInQualifier::holdsValueOf(const core::Id &object) const
{
    const core::Id v = qualifierValueForKey(object, _key);
    // A missing value is never looked up in the array.
    return v && _array->containsObject(v);
}

bool FBInQualifier::evaluateWithObject(const core::Id &object) const
{
    return holdsValueOf(object);
}

QString FBInQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForInQualifier(*this);
}

bool FBInQualifier::isComplexKeyQualifier() const
{
    return _key.contains(u'.');
}

} // namespace keelstone
