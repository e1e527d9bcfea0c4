/*
 * Judges whether an object may be deleted by handing its two property lists and its verdict to the
 * same decision function that the rule for property changes uses.
 */
#include "FBDeleteObjectRule.h"

#include "FBObject.h"
#include "RuleDecision_p.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBDeleteObjectRule, core::Object, "FBDeleteObjectRule") {}

FBDeleteObjectRule::FBDeleteObjectRule(const QStringList &isNotSet, const QStringList &isSet,
                                       bool deleteAllowed)
    : _isNotSetProperties(isNotSet), _isSetProperties(isSet), _deleteAllowed(deleteAllowed)
{
}

core::Ref<FBDeleteObjectRule>
FBDeleteObjectRule::ruleWithIsNotSetIsSetDeleteAllowed(const QStringList &isNotSet,
                                                       const QStringList &isSet, bool deleteAllowed)
{
    return core::make<FBDeleteObjectRule>(isNotSet, isSet, deleteAllowed);
}

// There is no filter by name here, so the two lists alone settle whether the rule decides; the
// object itself is passed as the argument for the message.
bool FBDeleteObjectRule::leaveWithObjectMessage(FBObject &object, QString *message) const
{
    return detail::decideRule(object, _isNotSetProperties, _isSetProperties, _deleteAllowed,
                              core::Argument(core::Id(&object)), 9, 8, 10, message);
}

} // namespace keelstone
