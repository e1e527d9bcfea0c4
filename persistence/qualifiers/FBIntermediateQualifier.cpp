/*
 * Carries a relationship and the source object's join values to the SQL renderer, which turns them
 * into a condition. There is no in-memory evaluation of its own here.
 */
#include "FBIntermediateQualifier.h"

#include "FBQualifierSQLRenderer.h"

#include <persistence/model/FBRelationship.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBIntermediateQualifier, FBQualifier, "FBIntermediateQualifier") {}

// A nil dictionary becomes an empty one, so valueForKey can look things up without a check. The
// relationship is kept as given, even when nil.
FBIntermediateQualifier::FBIntermediateQualifier(const core::Ref<FBRelationship> &relationship,
                                                 const core::Ref<core::Dictionary> &valueDic)
    : _relationship(relationship), _valueDic(valueDic ? valueDic : core::Dictionary::with({}))
{
}

core::Ref<FBIntermediateQualifier> FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
    const core::Ref<FBRelationship> &relationship, const core::Ref<core::Dictionary> &valueDic)
{
    return core::make<FBIntermediateQualifier>(relationship, valueDic);
}

// Reads only the dictionary, so the relationship cannot be fetched by key through this method.
core::Id FBIntermediateQualifier::valueForKey(const QString &key)
{
    return _valueDic->objectForKey(key);
}

QString FBIntermediateQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForIntermediateQualifier(*this);
}

} // namespace keelstone
