/*
 * Tests that a key has no value, in memory or through the SQL renderer, and serves as the base of
 * FBFalseQualifier.
 */
#include "FBKeyIsNullQualifier.h"

#include "FBQualifierSQLRenderer.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBKeyIsNullQualifier, FBQualifier, "FBKeyIsNullQualifier") {}

FBKeyIsNullQualifier::FBKeyIsNullQualifier(const QString &key) : _key(key) {}

core::Ref<FBKeyIsNullQualifier> FBKeyIsNullQualifier::qualifierWithKey(const QString &key)
{
    return core::make<FBKeyIsNullQualifier>(key);
}

bool FBKeyIsNullQualifier::evaluateWithObject(const core::Id &object) const
{
    // Gives the exact opposite of FBKeyIsNotNullQualifier for the same object and key.
    return !qualifierValueForKey(object, _key);
}

QString FBKeyIsNullQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForKeyIsNullQualifier(*this);
}

bool FBKeyIsNullQualifier::isComplexKeyQualifier() const
{
    // Looks only at the key's spelling: a dotted path counts as complex.
    return _key.contains(u'.');
}

} // namespace keelstone
