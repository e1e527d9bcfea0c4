#include "JobDictionary.h"

#include <document/settings/FBUserDefaults.h>

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace jobtool {

bool isSwitchSet(const core::Ref<core::Dictionary> &job, const QString &key)
{
    auto number = job ? core::cast<core::Number>(job->objectForKey(key)) : nullptr;
    return number && number->doubleValue() > 0;
}

QString stringForKey(const core::Ref<core::Dictionary> &job, const QString &key)
{
    auto string = job ? core::cast<core::String>(job->objectForKey(key)) : nullptr;
    return string ? string->string() : QString();
}

void installJobSettings(const core::Ref<core::Dictionary> &job)
{
    auto settings =
        job ? core::cast<core::Dictionary>(job->objectForKey(QStringLiteral("userDefaults")))
            : nullptr;
    tessaline::FBUserDefaults::standardUserDefaults()->setDictionary(
        settings ? settings : core::Dictionary::with({}));
}

} // namespace jobtool
