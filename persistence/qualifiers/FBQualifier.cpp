/*
 * Supplies the neutral answers that concrete qualifiers override, the table that links operator
 * texts to comparison selectors, and the filtering of arrays. The table is read in both
 * directions: by key to get a selector from text, and by a scan over its values to get a display
 * text back. Filtering relies only on the virtual evaluateWithObject, so it works with any kind of
 * qualifier.
 */
#include "FBQualifier.h"

#include "FBQualifierSQLRenderer.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBQualifier, core::Object, "FBQualifier") {}

core::Ref<core::Dictionary> FBQualifier::selectorDic()
{
    // Built on the first call and then shared by all callers, so nobody may alter it.
    static const core::Ref<core::Dictionary> table = core::Dictionary::with({
        {QStringLiteral("="), core::str(QStringLiteral("isEqualTo:"))},
        {QStringLiteral("<>"), core::str(QStringLiteral("isNotEqualTo:"))},
        {QStringLiteral("<"), core::str(QStringLiteral("isLessThan:"))},
        {QStringLiteral(">"), core::str(QStringLiteral("isGreaterThan:"))},
        {QStringLiteral("<="), core::str(QStringLiteral("isLessThanOrEqualTo:"))},
        {QStringLiteral(">="), core::str(QStringLiteral("isGreaterThanOrEqualTo:"))},
        {QStringLiteral("contains"), core::str(QStringLiteral("doesContain:"))},
        {QStringLiteral("like"), core::str(QStringLiteral("isLike:"))},
    });
    return table;
}

core::Selector FBQualifier::operatorSelectorForString(const QString &text)
{
    const QString name = selectorDic()->stringForKey(text);
    // An unknown text has no entry and so gives a null name, which becomes the null selector that
    // callers test with isNull().
    return name.isNull() ? core::Selector() : core::Selector(name);
}

QString FBQualifier::stringForOperatorSelector(core::Selector selector)
{
    if (selector.isNull())
        return {};
    const QString name = selector.string();
    // Must come before the scan, which would answer the table's "<>". The display text therefore
    // does not lead back: operatorSelectorForString("!=") gives a null selector.
    if (name == QLatin1String("isNotEqualTo:"))
        return QStringLiteral("!=");
    for (const auto &entry : *selectorDic())
        if (core::textOf(entry.value) == name)
            return core::textOf(entry.key);
    return {};
}

bool FBQualifier::evaluateWithObject(const core::Id &) const
{
    return false;
}

QString FBQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &) const
{
    return {};
}

core::Ref<FBQualifier>
FBQualifier::schemaBasedQualifierWithRootEntity(const core::Ref<FBEntity> &) const
{
    return {};
}

bool FBQualifier::isComplexKeyQualifier() const
{
    return false;
}

core::Id qualifierValueForKey(const core::Id &object, const QString &key)
{
    if (!object)
        return {};
    return object->valueForKey(key);
}

core::Ref<core::Array> filteredArrayUsingQualifier(const core::Ref<core::Array> &array,
                                                   const core::Ref<FBQualifier> &qualifier)
{
    // The caller gets the same array here, not a copy, while the path below builds a new one.
    if (!qualifier)
        return array;
    auto out = core::MutableArray::with();
    for (const core::Id &o : *array)
        if (qualifier->evaluateWithObject(o))
            out->addObject(o);
    return out;
}

} // namespace keelstone
