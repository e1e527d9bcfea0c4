/*
 * Joins conditions so that one accepted member is enough. The member list is flattened once, in
 * the constructor, and every operation then walks or passes on that same list in order.
 */
#include "FBOrQualifier.h"

#include "CompoundQualifier_p.h"
#include "FBQualifierSQLRenderer.h"

#include <platform/core/runtime/Class.h>

#include <QStringList>

namespace keelstone {

CORE_DEFINE_CLASS(FBOrQualifier, FBQualifier, "FBOrQualifier") {}

FBOrQualifier::FBOrQualifier(const std::vector<core::Ref<FBQualifier>> &qualifiers)
    : _qualifiers(detail::flattenedMembers<FBOrQualifier>(qualifiers))
{
}

core::Ref<FBQualifier>
FBOrQualifier::qualifierWithQualifierArray(const std::vector<core::Ref<FBQualifier>> &qualifiers)
{
    return detail::compoundQualifier<FBOrQualifier>(qualifiers);
}

bool FBOrQualifier::evaluateWithObject(const core::Id &object) const
{
    for (const core::Ref<FBQualifier> &q : _qualifiers)
        if (q->evaluateWithObject(object))
            return true;
    // Reached also when the list is empty, so a disjunction constructed directly without members
    // accepts nothing.
    return false;
}

QString FBOrQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForDisjoinedQualifiers(_qualifiers);
}

bool FBOrQualifier::isComplexKeyQualifier() const
{
    for (const core::Ref<FBQualifier> &q : _qualifiers)
        if (q->isComplexKeyQualifier())
            return true;
    return false;
}

QString FBOrQualifier::description() const
{
    QStringList parts;
    for (const core::Ref<FBQualifier> &q : _qualifiers)
        parts.append(q->description());
    // The brackets keep the group readable inside another compound's description: "(a = 1 OR b =
    // 2)".
    return u'(' + parts.join(QStringLiteral(" OR ")) + u')';
}

} // namespace keelstone
