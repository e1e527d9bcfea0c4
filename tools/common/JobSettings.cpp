// The job's settings installed for the document model's reads.
#include "JobDictionary.h"

#include <document/settings/FBUserDefaults.h>

#include <platform/core/values/Dictionary.h>

namespace jobtool {

void installJobSettings(const core::Ref<core::Dictionary> &job)
{
    tessaline::FBUserDefaults::standardUserDefaults()->setDictionary(jobSettings(job));
}

} // namespace jobtool
