#pragma once

#include <platform/core/values/Array.h>

namespace keelstone {
class FBObject;
}

namespace tessaline {

// The ordered to-many relationships of the document model (a section's subsections, a book's
// chapters, a chapter's section rows) are ordered by "sortIndex" alone, ascending, normally
// 2, 4, 6 ...; the order in which a relationship holds its objects means nothing.

// A new array in ascending "sortIndex" order (stable; a missing index counts as 0).
[[nodiscard]] core::Ref<core::Array> sortedBySortIndex(const core::Ref<core::Array> &objects);
// The object's "sortIndex"; 0 when it has none.
[[nodiscard]] long long sortIndexOf(const core::Id &object);
void setSortIndexOf(keelstone::FBObject &object, long long sortIndex);

} // namespace tessaline
