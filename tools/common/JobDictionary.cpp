/*
 * Typed lookups in a job dictionary that may itself be nil. An absent key or a value of another
 * class gives false, a null text or an empty dictionary, so callers need no checks of their own.
 */
#include "JobDictionary.h"

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace jobtool {

bool isSwitchSet(const core::Ref<core::Dictionary> &job, const QString &key)
{
    const core::Id value = job ? job->objectForKey(key) : nullptr;
    // A number decides here alone: 0 or -1 answers false at once. Only a value that is no number
    // goes on to the text test.
    if (auto number = core::cast<core::Number>(value))
        return number->doubleValue() > 0;
    // A text's leading number, as a property-list file in the text form gives it.
    auto text = core::cast<core::String>(value);
    return text && text->doubleValue() > 0;
}

QString stringForKey(const core::Ref<core::Dictionary> &job, const QString &key)
{
    auto string = job ? core::cast<core::String>(job->objectForKey(key)) : nullptr;
    return string ? string->string() : QString();
}

core::Ref<core::Dictionary> jobSettings(const core::Ref<core::Dictionary> &job)
{
    auto settings =
        job ? core::cast<core::Dictionary>(job->objectForKey(QStringLiteral("userDefaults")))
            : nullptr;
    return settings ? settings : core::Dictionary::with({});
}

} // namespace jobtool
