#pragma once

// The user's settings replaced for as long as it lives, emptied again after.
#include <document/settings/FBUserDefaults.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Dictionary.h>

namespace documenttesting {

struct InstalledSettings
{
    explicit InstalledSettings(const core::Ref<core::Dictionary> &settings)
    {
        tessaline::FBUserDefaults::standardUserDefaults()->setDictionary(settings);
    }
    ~InstalledSettings() { tessaline::FBUserDefaults::standardUserDefaults()->setDictionary({}); }
    InstalledSettings(const InstalledSettings &) = delete;
    InstalledSettings &operator=(const InstalledSettings &) = delete;
};

} // namespace documenttesting
