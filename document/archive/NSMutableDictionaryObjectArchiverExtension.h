#pragma once

// What the archive writer asks of its dictionaries.
#include <formula/TessalineExport.h>

#include <platform/core/values/Number.h>

namespace tessaline {

// The value stored for the key; when there is none, a number of kind int holding the
// dictionary's entry count is stored and answered. This is how archive indexes are given.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Number>
indexForKey(core::MutableDictionary &dictionary, const core::Id &key);
// The values for the keys in order; nil at the first key without one.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Array>
valuesForKeys(const core::Dictionary &dictionary, const core::Array &keys);

} // namespace tessaline
