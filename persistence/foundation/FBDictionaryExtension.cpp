/*
 * Looks up several keys at once, and finds an integer key that a dictionary does not use yet.
 */
#include "FBDictionaryExtension.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>

namespace keelstone {

core::Ref<core::Array> objectsForKeys(const core::Ref<core::Dictionary> &dictionary,
                                      const core::Ref<core::Array> &keys)
{
    std::vector<core::Id> values;
    values.reserve(size_t(keys->count()));
    for (const core::Id &key : *keys) {
        core::Id v = dictionary->objectForKey(key);
        if (!v)
            return {};
        values.push_back(std::move(v));
    }
    return core::Array::with(std::move(values));
}

core::Ref<core::Number> freeNumberKey(const core::Ref<core::Dictionary> &dictionary)
{
    // With n entries, the n + 1 numbers from n on cannot all be taken, so the loop ends. Keys 0, 1
    // and 3 give a count of 3: 3 is taken, 4 is answered.
    for (long long n = dictionary->count();; ++n) {
        core::Ref<core::Number> key = core::Number::withLongLong(n);
        if (!dictionary->objectForKey(core::Id(key)))
            return key;
    }
}

} // namespace keelstone
