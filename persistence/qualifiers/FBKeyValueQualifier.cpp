/*
 * Tests one key of an object against a fixed value, in memory or by handing itself to an SQL
 * renderer. The static makers all end in the one constructor and differ only in which flags they
 * pass. In memory, valueOf first reads the object's side, nil on either side is then settled
 * without a comparison, and only two present values reach the comparison and the invert flag.
 * Nothing is changed after construction, so one qualifier can test many objects.
 */
#include "FBKeyValueQualifier.h"

#include "FBComparisonMethods.h"
#include "FBQualifierSQLRenderer.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBKeyValueQualifier, FBQualifier, "FBKeyValueQualifier") {}

namespace {

// A registered accessor named by the whole key first (a derived value of a stored object,
// say); then a dictionary's entry or the object's own key-value reading.
core::Id valueOf(const core::Id &o, const QString &key)
{
    if (!o)
        return {};
    bool found = false;
    core::Id v = o->valueForKeyThroughAccessor(key, &found);
    // A nil accessor answer is not final: the dictionary entry or key-value reading below is still
    // tried.
    if (v)
        return v;
    if (auto *dictionary = dynamic_cast<const core::Dictionary *>(o.get()))
        return dictionary->objectForKey(key);
    return o->valueForKey(key);
}

} // namespace

FBKeyValueQualifier::FBKeyValueQualifier(const QString &key, core::Selector selector,
                                         const core::Id &value, bool casesensitive, bool invert)
    : _selector(selector), _key(key), _value(value), _casesensitive(casesensitive), _invert(invert)
{
}

core::Ref<FBKeyValueQualifier> FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
    const QString &key, core::Selector selector, const core::Id &value)
{
    return core::make<FBKeyValueQualifier>(key, selector, value);
}

core::Ref<FBKeyValueQualifier>
FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValueCasesensitive(const QString &key,
                                                                        core::Selector selector,
                                                                        const core::Id &value,
                                                                        bool casesensitive)
{
    return core::make<FBKeyValueQualifier>(key, selector, value, casesensitive);
}

core::Ref<FBKeyValueQualifier> FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValueInvert(
    const QString &key, core::Selector selector, const core::Id &value, bool invert)
{
    // The flags are positional bools, so case sensitivity must be spelled out here; a lone invert
    // would land in casesensitive.
    return core::make<FBKeyValueQualifier>(key, selector, value, true, invert);
}

core::Ref<FBKeyValueQualifier>
FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValueCasesensitiveInvert(
    const QString &key, core::Selector selector, const core::Id &value, bool casesensitive,
    bool invert)
{
    return core::make<FBKeyValueQualifier>(key, selector, value, casesensitive, invert);
}

QString FBKeyValueQualifier::description() const
{
    return QStringLiteral("%1 = %2").arg(_key, core::describe(_value));
}

bool FBKeyValueQualifier::evaluateWithObject(const core::Id &object) const
{
    static const core::Selector equal("isEqualTo:");
    static const core::Selector like("isLike:");
    const core::Id v = valueOf(object, _key);
    bool result = false;
    if (_selector == equal) {
        // Leaving here keeps nil away from performComparison and from the inversion at the end:
        // with value 5 and no value under the key the answer is NO, inverted or not.
        if (!v || !_value)
            return !v && !_value;
        auto *text = dynamic_cast<const core::String *>(v.get());
        auto *other = dynamic_cast<const core::String *>(_value.get());
        // Folding case needs a text on both sides, so "abc" equals "ABC" here; a number against a
        // text still goes to performComparison.
        if (!_casesensitive && text && other)
            result = text->string().compare(other->string(), Qt::CaseInsensitive) == 0;
        else
            result = performComparison(v, _selector, _value);
    } else {
        if (!v || !_value)
            return false;
        // The swap is local: selector() still answers isLike:, so a renderer learns of the missing
        // case sensitivity from isCasesensitive() alone.
        if (_selector == like && !_casesensitive)
            result = performComparison(v, core::Selector("isCaseInsensitiveLike:"), _value);
        else
            result = performComparison(v, _selector, _value);
    }
    return _invert ? !result : result;
}

QString FBKeyValueQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForKeyValueQualifier(*this);
}

bool FBKeyValueQualifier::isComplexKeyQualifier() const
{
    // Decided by the text of the key alone: "customer.name" is complex, "name" is not.
    return _key.contains(u'.');
}

} // namespace keelstone
