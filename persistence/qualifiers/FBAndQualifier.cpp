/*
 * Joins a list of conditions that must all hold and answers for the list in memory, as SQL and as
 * text. Nested conjunctions are flattened once, in the constructor, so the other methods simply
 * walk _qualifiers.
 */
#include "FBAndQualifier.h"

#include "CompoundQualifier_p.h"
#include "FBQualifierSQLRenderer.h"

#include <platform/core/runtime/Class.h>

#include <QStringList>

namespace keelstone {

CORE_DEFINE_CLASS(FBAndQualifier, FBQualifier, "FBAndQualifier") {}

FBAndQualifier::FBAndQualifier(const std::vector<core::Ref<FBQualifier>> &qualifiers)
    : _qualifiers(detail::flattenedMembers<FBAndQualifier>(qualifiers))
{
}

core::Ref<FBQualifier>
FBAndQualifier::qualifierWithQualifierArray(const std::vector<core::Ref<FBQualifier>> &qualifiers)
{
    // May answer nil or a qualifier of another kind, which is why the return type is the base
    // class.
    return detail::compoundQualifier<FBAndQualifier>(qualifiers);
}

bool FBAndQualifier::evaluateWithObject(const core::Id &object) const
{
    // A conjunction built directly from an empty list has nothing to fail, so it answers true.
    for (const core::Ref<FBQualifier> &q : _qualifiers)
        if (!q->evaluateWithObject(object))
            return false;
    return true;
}

QString FBAndQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForConjoinedQualifiers(_qualifiers);
}

bool FBAndQualifier::isComplexKeyQualifier() const
{
    // One member with a complex key makes the whole conjunction complex.
    for (const core::Ref<FBQualifier> &q : _qualifiers)
        if (q->isComplexKeyQualifier())
            return true;
    return false;
}

QString FBAndQualifier::description() const
{
    QStringList parts;
    for (const core::Ref<FBQualifier> &q : _qualifiers)
        parts.append(q->description());
    return u'(' + parts.join(QStringLiteral(" AND ")) + u')';
}

} // namespace keelstone
