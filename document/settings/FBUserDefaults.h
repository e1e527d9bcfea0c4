#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Dictionary.h>

#include <QString>

namespace tessaline {

// The one path through which the document model and the job tools read settings. Without an
// installed dictionary every read goes to the process's user defaults; a job tool installs
// the dictionary the application handed it, and from then on every read answers from that
// dictionary alone (a missing key reads as nil, 0 or NO, never as a factory value). Writes
// always go to the user defaults, so a write made while a dictionary is installed is not
// seen by the reads of this process. One shared instance per process.
class TESSALINE_EXPORT FBUserDefaults : public core::Object
{
    CORE_OBJECT(FBUserDefaults)
public:
    static FBUserDefaults *standardUserDefaults();

    // nil removes the installed dictionary.
    void setDictionary(const core::Ref<core::Dictionary> &dictionary);
    [[nodiscard]] const core::Ref<core::Dictionary> &dictionary() const { return _dic; }

    [[nodiscard]] core::Id objectForKey(const QString &key);
    // From an installed dictionary: the value's integer value (texts read their leading
    // number), 0 when absent.
    [[nodiscard]] long long integerForKey(const QString &key);
    // From an installed dictionary: YES exactly when the integer value is above 0, so the
    // text "YES" reads as NO.
    [[nodiscard]] bool boolForKey(const QString &key);

    void setObjectForKey(const core::Id &value, const QString &key);
    void setIntegerForKey(long long value, const QString &key);
    void setBoolForKey(bool value, const QString &key);

    // The user defaults' values over the registered factory values; never the installed
    // dictionary.
    [[nodiscard]] core::Ref<core::Dictionary> dictionaryRepresentation();
    bool synchronize();

private:
    core::Ref<core::Dictionary> _dic;
};

// The integer value of a setting's value: numbers as they are, texts by their leading number;
// anything else reads as 0.
[[nodiscard]] TESSALINE_EXPORT long long integerValueOfSetting(const core::Id &value);

} // namespace tessaline
