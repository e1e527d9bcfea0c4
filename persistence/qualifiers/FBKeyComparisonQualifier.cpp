/*
 * Compares two values of the same object with an operator given as a selector. In memory both keys
 * are read first, missing values are settled here, and only two present values reach
 * performComparison.
 */
#include "FBKeyComparisonQualifier.h"

#include "FBComparisonMethods.h"
#include "FBQualifierSQLRenderer.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBKeyComparisonQualifier, FBQualifier, "FBKeyComparisonQualifier") {}

FBKeyComparisonQualifier::FBKeyComparisonQualifier(const QString &leftKey, core::Selector selector,
                                                   const QString &rightKey)
    : _selector(selector), _leftKey(leftKey), _rightKey(rightKey)
{
}

core::Ref<FBKeyComparisonQualifier>
FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(const QString &leftKey,
                                                                       core::Selector selector,
                                                                       const QString &rightKey)
{
    return core::make<FBKeyComparisonQualifier>(leftKey, selector, rightKey);
}

bool FBKeyComparisonQualifier::evaluateWithObject(const core::Id &object) const
{
    // Equality is singled out because it is the one operator that two missing values satisfy.
    // FBInQualifier relies on isNotEqualTo: failing in that case for its empty array.
    static const core::Selector equal("isEqualTo:");
    const core::Id l = qualifierValueForKey(object, _leftKey);
    const core::Id r = qualifierValueForKey(object, _rightKey);
    // Missing values answer as they do against a fixed value: equal only to another
    // missing value, and never ordered.
    if (!l || !r)
        return _selector == equal && !l && !r;
    // The left value is the receiver, so its class decides how the operator works, and an operator
    // it lacks raises. With isLessThan:, 3 on the left and 5 on the right answer true.
    return performComparison(l, _selector, r);
}

QString
FBKeyComparisonQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForKeyComparisonQualifier(*this);
}

bool FBKeyComparisonQualifier::isComplexKeyQualifier() const
{
    // A dotted path on either side is enough.
    return _leftKey.contains(u'.') || _rightKey.contains(u'.');
}

} // namespace keelstone
