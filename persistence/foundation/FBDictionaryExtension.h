#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

namespace keelstone {

// The value of each key, in the keys' order; nil as soon as one key has no value.
[[nodiscard]] KEELSTONE_EXPORT core::Ref<core::Array>
objectsForKeys(const core::Ref<core::Dictionary> &dictionary, const core::Ref<core::Array> &keys);
// The first integer number, counting up from the dictionary's count, that is not a key yet.
[[nodiscard]] KEELSTONE_EXPORT core::Ref<core::Number>
freeNumberKey(const core::Ref<core::Dictionary> &dictionary);

} // namespace keelstone
