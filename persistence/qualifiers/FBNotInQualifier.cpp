/*
 * Negates the membership test inherited from FBInQualifier, which keeps the key and the array.
 */
#include "FBNotInQualifier.h"

#include "FBQualifierSQLRenderer.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBNotInQualifier, FBInQualifier, "FBNotInQualifier") {}

FBNotInQualifier::FBNotInQualifier(const QString &key, const core::Ref<core::Array> &array)
    : FBInQualifier(key, array)
{
}

core::Ref<FBNotInQualifier>
FBNotInQualifier::qualifierWithKeyArray(const QString &key, const core::Ref<core::Array> &array)
{
    return core::make<FBNotInQualifier>(key, array);
}

bool FBNotInQualifier::evaluateWithObject(const core::Id &object) const
{
    // The test stays in holdsValueOf, so this answer remains its exact opposite; a change to how
    // membership is decided there changes this one too.
    return !holdsValueOf(object);
}

QString FBNotInQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForNotInQualifier(*this);
}

} // namespace keelstone
