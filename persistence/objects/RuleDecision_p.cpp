/*
 * Decides from two lists of property names whether a change or delete rule applies to an object,
 * and words the refusal when the rule forbids. The lists are read in order and the first matching
 * property ends the search, so the values of later ones are not read. The result says only that
 * the rule decided: whether the action is allowed stays with the caller, whose flag merely
 * controls the message here.
 */
#include "RuleDecision_p.h"

#include "FBObject.h"

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Number.h>

namespace keelstone::detail {

namespace {

// Needs an object with an entity; a key that names no relationship counts as not to-many.
bool isToManyRelationship(FBObject &object, const QString &key)
{
    const core::Ref<FBRelationship> r = object.entity()->findRelationshipNamed(key);
    return r && r->isToMany();
}

bool isEmptyToMany(const core::Id &v)
{
    auto *a = dynamic_cast<const core::Array *>(v.get());
    return !v || (a && a->isEmpty());
}

// Only a missing value (an empty to-many relationship) is not set: zero is set here.
bool countsAsNotSet(FBObject &object, const QString &key)
{
    const core::Id v = object.valueForKey(key);
    if (isToManyRelationship(object, key))
        return isEmptyToMany(v);
    return !v;
}

// Only a number above zero is set among numbers.
bool countsAsSet(FBObject &object, const QString &key)
{
    const core::Id v = object.valueForKey(key);
    if (isToManyRelationship(object, key))
        return !isEmptyToMany(v);
    // Zero and negative numbers are not set here, yet countsAsNotSet looks for nil: a plain
    // attribute of 0 matches in neither list, and a rule with only that property does not decide.
    if (auto *n = dynamic_cast<const core::Number *>(v.get()))
        return n->doubleValue() > 0;
    return bool(v);
}

} // namespace

bool decideRule(FBObject &object, const QStringList &isNotSet, const QStringList &isSet,
                bool allowed, const core::Argument &subject, int notSetCode, int setCode,
                int alwaysCode, QString *message)
{
    if (message)
        *message = QString();
    const auto refuse = [&](int code, const QStringList *list) {
        if (allowed || !message)
            return;
        const QString project = QStringLiteral("Keelstone");
        const QString text = FBErrorManager::messageForErrorCodeProject(code, project);
        try {
            *message = list ? core::format(text, subject, list->join(QStringLiteral(", ")))
                            : core::format(text, subject);
        } catch (const core::Exception &) {
            // A translation whose placeholders do not fit: the refusal stands, numbered.
            *message = core::format(QStringLiteral("%@ Error: %d"), project, code);
        }
    };
    for (const QString &key : isNotSet) {
        if (countsAsNotSet(object, key)) {
            // The message names the whole list, not just the property that matched.
            refuse(notSetCode, &isNotSet);
            return true;
        }
    }
    for (const QString &key : isSet) {
        if (countsAsSet(object, key)) {
            refuse(setCode, &isSet);
            return true;
        }
    }
    // No property matched; a rule that was given conditions does not decide then.
    if (!isNotSet.isEmpty() || !isSet.isEmpty())
        return false;
    refuse(alwaysCode, nullptr);
    return true;
}

} // namespace keelstone::detail
