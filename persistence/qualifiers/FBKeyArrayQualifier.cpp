/*
 * Compares a to-many value with a fixed array, asking for all of its objects or for at least one.
 */
#include "FBKeyArrayQualifier.h"

#include "FBQualifierSQLRenderer.h"

#include <persistence/foundation/FBArrayExtension.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBKeyArrayQualifier, FBQualifier, "FBKeyArrayQualifier") {}

FBKeyArrayQualifier::FBKeyArrayQualifier(const QString &key, bool all,
                                         const core::Ref<core::Array> &array)
    : _all(all), _key(key), _array(array)
{
}

core::Ref<FBKeyArrayQualifier>
FBKeyArrayQualifier::qualifierWithKeyAndArray(const QString &key, bool all,
                                              const core::Ref<core::Array> &array)
{
    // Callers must expect nil. Given to a compound qualifier, a nil member is dropped and so
    // places no restriction on the result.
    if (!array || array->isEmpty())
        return {};
    return core::make<FBKeyArrayQualifier>(key, all, array);
}

bool FBKeyArrayQualifier::evaluateWithObject(const core::Id &object) const
{
    // The cast also gives nil for a value that is not an array, which then answers false.
    auto values = core::cast<core::Array>(qualifierValueForKey(object, _key));
    if (!values)
        return false;
    // With values 1 and 2 under the key and 2 and 3 in _array, the all form answers false and the
    // other form true.
    return _all ? containsAllObjectsFromArray(values, _array)
                : containsAtLeastOneObjectFromArray(values, _array);
}

QString FBKeyArrayQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForKeyArrayQualifier(*this);
}

bool FBKeyArrayQualifier::isComplexKeyQualifier() const
{
    return _key.contains(u'.');
}

} // namespace keelstone
