#pragma once

#include <tools/common/JobtoolExport.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace core {
class Dictionary;
}

namespace jobtool {

// Reading a job dictionary. It comes through the text archive, whose numbers read back as
// doubles: a switch is set when its value is a number above 0 (or a text whose leading number
// is, as a property-list file in the text form has it).
[[nodiscard]] JOBTOOL_EXPORT bool isSwitchSet(const core::Ref<core::Dictionary> &job,
                                              const QString &key);
// The text under the key; null when it is absent or no text.
[[nodiscard]] JOBTOOL_EXPORT QString stringForKey(const core::Ref<core::Dictionary> &job,
                                                  const QString &key);
// The job's "userDefaults": the application's settings as the job window sent them; an empty
// dictionary when the job has none.
[[nodiscard]] JOBTOOL_EXPORT core::Ref<core::Dictionary>
jobSettings(const core::Ref<core::Dictionary> &job);
// Installs the job's "userDefaults" as the settings every later read answers from (an
// empty dictionary when the job has none): the tool's own settings file is never read.
JOBTOOL_EXPORT void installJobSettings(const core::Ref<core::Dictionary> &job);

} // namespace jobtool
