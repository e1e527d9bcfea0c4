/*
 * Turns the text of a condition into a tree of qualifiers by recursive descent. Each call cleans
 * its text, looks for a connective outside brackets and hands both sides back to the same entry
 * point; text without one becomes a leaf. A leaf is a comparison, whose left side must be an
 * attribute of the entity, or a null test. Text that fits neither form raises an exception, while
 * blank text gives nil.
 */
#include "FBQualifier.h"

#include "FBAndQualifier.h"
#include "FBKeyComparisonQualifier.h"
#include "FBKeyIsNotNullQualifier.h"
#include "FBKeyIsNullQualifier.h"
#include "FBKeyValueQualifier.h"
#include "FBOrQualifier.h"
#include "NSStringQualifierExtension.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>

#include <platform/core/runtime/Exception.h>

namespace keelstone {

namespace {

// The qualifier of the first split at the connective whose two sides are balanced; nil
// (with `split` false) when no occurrence splits the text.
template <class Compound>
core::Ref<FBQualifier> splitAt(const QString &text, const QString &connective,
                               const FBEntity &entity, bool *split)
{
    for (qsizetype at = text.indexOf(connective); at >= 0; at = text.indexOf(connective, at + 1)) {
        const QString left = text.left(at);
        const QString right = text.mid(at + connective.size());
        // An occurrence inside brackets leaves a side unbalanced and is passed over: in "(a = 1
        // AND b = 2) OR c = 3" the left side at AND is "(a = 1", so AND splits nothing and OR
        // divides the text.
        if (!isBalanced(left) || !isBalanced(right))
            continue;
        *split = true;
        return Compound::qualifierWithQualifierArray(
            {FBQualifier::qualifierWithQualifierStringEntity(left, entity),
             FBQualifier::qualifierWithQualifierStringEntity(right, entity)});
    }
    *split = false;
    return {};
}

} // namespace

core::Ref<FBQualifier> FBQualifier::qualifierWithQualifierStringEntity(const QString &text,
                                                                       const FBEntity &entity)
{
    const QString t = cleanedString(text);
    // Nothing but spaces and brackets around them: no condition.
    if (stringAfterRemovingLeadingAndTailingSpaces(t).isEmpty())
        return {};
    bool split = false;
    core::Ref<FBQualifier> q = splitAt<FBAndQualifier>(t, QStringLiteral(" AND "), entity, &split);
    // The flag decides, not the result: a compound that came back nil would otherwise be read
    // again as undivided text.
    if (split)
        return q;
    q = splitAt<FBOrQualifier>(t, QStringLiteral(" OR "), entity, &split);
    if (split)
        return q;

    QString left;
    QString right;
    const core::Selector op = operatorSelectorForLeftRight(t, &left, &right);
    if (!op.isNull()) {
        const core::Ref<FBAttribute> attribute = entity.findAttributeNamed(left, true);
        if (!attribute)
            core::Exception::raise(
                core::InternalInconsistencyException,
                QStringLiteral("%1 is no valid key of %2").arg(left, entity.name()));
        // A right side that yields no value for the attribute is taken as a second key, which is
        // not looked up in the entity here.
        if (const core::Id value = valueForAttribute(right, *attribute))
            return FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(left, op, value);
        return FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(left, op,
                                                                                      right);
    }

    // The upper-case copy serves the search alone; the key is cut from the text as written and
    // keeps its case.
    const QString upper = t.toUpper();
    qsizetype at = upper.indexOf(QLatin1String(" IS NULL"));
    if (at >= 0)
        return FBKeyIsNullQualifier::qualifierWithKey(t.left(at));
    at = upper.indexOf(QLatin1String(" IS NOT NULL"));
    if (at >= 0)
        return FBKeyIsNotNullQualifier::qualifierWithKey(t.left(at));
    core::Exception::raise(core::InternalInconsistencyException, QStringLiteral("Syntax Error"));
}

} // namespace keelstone
