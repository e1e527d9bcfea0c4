/*
 * Answers reads of settings from one of two sources and sends writes to just one of them. The
 * choice hangs on whether _dic is set, and each read tests it afresh, so setDictionary switches
 * the source for the next read. The two sources are never mixed, and values from the dictionary
 * are turned into integers and flags here, by integerValueOfSetting.
 */
#include "FBUserDefaults.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(FBUserDefaults, core::Object, "FBUserDefaults") {}

namespace {

core::UserDefaults &platformDefaults()
{
    return *core::UserDefaults::standardUserDefaults();
}

} // namespace

long long integerValueOfSetting(const core::Id &value)
{
    if (const auto number = core::cast<core::Number>(value))
        return number->longLongValue();
    if (const auto text = core::cast<core::String>(value))
        return text->longLongValue();
    // Also the way out for nil, since both casts fail on it; a missing key thus reads as 0.
    return 0;
}

FBUserDefaults *FBUserDefaults::standardUserDefaults()
{
    static const core::Ref<FBUserDefaults> shared = core::make<FBUserDefaults>();
    return shared.get();
}

void FBUserDefaults::setDictionary(const core::Ref<core::Dictionary> &dictionary)
{
    // Keeps a copy, so that later changes to the caller's dictionary do not reach the reads.
    _dic = dictionary ? core::cast<core::Dictionary>(dictionary->copy()) : nullptr;
}

core::Id FBUserDefaults::objectForKey(const QString &key)
{
    return _dic ? _dic->objectForKey(key) : platformDefaults().objectForKey(key);
}

long long FBUserDefaults::integerForKey(const QString &key)
{
    return _dic ? integerValueOfSetting(_dic->objectForKey(key))
                : platformDefaults().integerForKey(key);
}

bool FBUserDefaults::boolForKey(const QString &key)
{
    // Above 0, not unequal to 0: 2 and the text "1" read as true, -1 as false.
    return _dic ? integerValueOfSetting(_dic->objectForKey(key)) > 0
                : platformDefaults().boolForKey(key);
}

void FBUserDefaults::setObjectForKey(const core::Id &value, const QString &key)
{
    platformDefaults().setObjectForKey(value, key);
}

void FBUserDefaults::setIntegerForKey(long long value, const QString &key)
{
    platformDefaults().setIntegerForKey(value, key);
}

void FBUserDefaults::setBoolForKey(bool value, const QString &key)
{
    platformDefaults().setBoolForKey(value, key);
}

core::Ref<core::Dictionary> FBUserDefaults::dictionaryRepresentation()
{
    return platformDefaults().dictionaryRepresentation();
}

bool FBUserDefaults::synchronize()
{
    return platformDefaults().synchronize();
}

} // namespace tessaline
