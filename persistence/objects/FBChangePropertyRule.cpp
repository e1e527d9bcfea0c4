/*
 * Holds one rule about changing properties and applies it on request. Two factories feed the same
 * constructor, one leaving the name list empty, the other the single name. When asked, the rule
 * first checks that it covers the property, then leaves the tests on the object to decideRule,
 * which gets both lists, the verdict and three message numbers.
 */
#include "FBChangePropertyRule.h"

#include "FBObject.h"
#include "RuleDecision_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBChangePropertyRule, core::Object, "FBChangePropertyRule") {}

FBChangePropertyRule::FBChangePropertyRule(const QString &propertyName,
                                           const QStringList &propertyNames,
                                           const QStringList &isNotSet, const QStringList &isSet,
                                           bool changeAllowed)
    : _propertyName(propertyName), _propertyNames(propertyNames), _isNotSetProperties(isNotSet),
      _isSetProperties(isSet), _changeAllowed(changeAllowed)
{
}

core::Ref<FBChangePropertyRule>
FBChangePropertyRule::ruleWithPropertyNameIsNotSetIsSetChangeAllowed(const QString &propertyName,
                                                                     const QStringList &isNotSet,
                                                                     const QStringList &isSet,
                                                                     bool changeAllowed)
{
    // A null name given here leaves both filters empty and so makes a rule for every property.
    return core::make<FBChangePropertyRule>(propertyName, QStringList(), isNotSet, isSet,
                                            changeAllowed);
}

core::Ref<FBChangePropertyRule>
FBChangePropertyRule::ruleWithPropertyNamesIsNotSetIsSetChangeAllowed(
    const QStringList &propertyNames, const QStringList &isNotSet, const QStringList &isSet,
    bool changeAllowed)
{
    return core::make<FBChangePropertyRule>(QString(), propertyNames, isNotSet, isSet,
                                            changeAllowed);
}

bool FBChangePropertyRule::leaveForPropertyNameObjectMessage(const QString &name, FBObject &object,
                                                             QString *message) const
{
    // A rule about "price" answers false for "title". That means only that this rule does not
    // decide and the caller should ask its next one; it is not a refusal.
    const bool aboutSome = !_propertyName.isNull() || !_propertyNames.isEmpty();
    if (aboutSome && _propertyName != name && !_propertyNames.contains(name))
        return false;
    return detail::decideRule(object, _isNotSetProperties, _isSetProperties, _changeAllowed,
                              core::Argument(core::str(name)), 6, 5, 7, message);
}

} // namespace keelstone
