/*
 * Numbers keys in the order they are first seen, and looks up lists of values where a single
 * missing one voids the whole answer.
 */
#include "NSMutableDictionaryObjectArchiverExtension.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>

namespace tessaline {

core::Ref<core::Number> indexForKey(core::MutableDictionary &dictionary, const core::Id &key)
{
    if (auto known = core::cast<core::Number>(dictionary.objectForKey(key)))
        return known;
    // The count is taken before the insert: the first key gets 0, the third 2. Removing an entry
    // would let a number be given twice.
    auto index = core::Number::withInt(int(dictionary.count()));
    dictionary.setObjectForKey(index, key);
    return index;
}

core::Ref<core::Array> valuesForKeys(const core::Dictionary &dictionary, const core::Array &keys)
{
    auto values = core::MutableArray::with();
    for (const core::Id &key : keys) {
        core::Id value = dictionary.objectForKey(key);
        if (!value)
            return {};
        values->addObject(value);
    }
    return values;
}

} // namespace tessaline
