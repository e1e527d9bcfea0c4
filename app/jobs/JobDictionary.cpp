/*
 * Builds a job's dictionary through chained calls, each returning the builder itself. The add
 * methods store through addObject, which drops a nil value, so a caller can chain optional values
 * without testing them first.
 */
#include "JobDictionary.h"

#include <document/settings/FBUserDefaults.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBModel.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace quillary {

JobDictionary::JobDictionary() : _job(core::MutableDictionary::with()) {}

JobDictionary &JobDictionary::addUserDefaults()
{
    return addObject(
        QStringLiteral("userDefaults"),
        core::Id(tessaline::FBUserDefaults::standardUserDefaults()->dictionaryRepresentation()));
}

JobDictionary &JobDictionary::addProcessResource(const QString &name)
{
    return addString(QStringLiteral("processResource"), name);
}

JobDictionary &JobDictionary::addModel(const keelstone::FBEditingContext *context)
{
    if (!context || !context->model())
        return *this;
    return addObject(QStringLiteral("model"),
                     core::Id(core::make<core::Data>(
                         core::Archiver::archivedDataWithRootObject(core::Id(context->model())))));
}

JobDictionary &JobDictionary::addString(const QString &key, const QString &value)
{
    // Null and empty differ here: QString() leaves the key out, while an empty but non-null text
    // is stored as an empty string.
    return value.isNull() ? *this : addObject(key, core::str(value));
}

JobDictionary &JobDictionary::addObject(const QString &key, const core::Id &value)
{
    if (value)
        _job->setObjectForKey(value, key);
    return *this;
}

JobDictionary &JobDictionary::addSwitch(const QString &key, int state)
{
    // A negative state counts as off: -1 is sent as 0, like 0 itself.
    return addObject(key, core::num(state > 0 ? 1 : 0));
}

core::Ref<core::Dictionary> JobDictionary::dictionary() const
{
    // Hands out the builder's own dictionary, not a copy, so a later add call shows in what was
    // returned.
    return _job;
}

} // namespace quillary
