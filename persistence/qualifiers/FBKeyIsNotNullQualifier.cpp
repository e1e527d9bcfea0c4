/*
 * Tests that a key has a value, in memory by fetching it and in SQL through the renderer.
 */
#include "FBKeyIsNotNullQualifier.h"

#include "FBQualifierSQLRenderer.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBKeyIsNotNullQualifier, FBQualifier, "FBKeyIsNotNullQualifier") {}

FBKeyIsNotNullQualifier::FBKeyIsNotNullQualifier(const QString &key) : _key(key) {}

core::Ref<FBKeyIsNotNullQualifier> FBKeyIsNotNullQualifier::qualifierWithKey(const QString &key)
{
    return core::make<FBKeyIsNotNullQualifier>(key);
}

bool FBKeyIsNotNullQualifier::evaluateWithObject(const core::Id &object) const
{
    // Only presence counts, so a number 0 or an empty text stored under the key still answers
    // true.
    return bool(qualifierValueForKey(object, _key));
}

QString FBKeyIsNotNullQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForKeyIsNotNullQualifier(*this);
}

bool FBKeyIsNotNullQualifier::isComplexKeyQualifier() const
{
    // A dot marks a key path that leads through another object.
    return _key.contains(u'.');
}

} // namespace keelstone
