#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Selector.h>

#include <QString>

namespace keelstone {

// Array helpers shared by the framework and the libraries above it. None changes its
// array argument; "array order" is the order of the first argument's elements. Equality of
// elements is their own isEqual (identity for stored objects).

// All elements but the last (an empty array stays empty). Two names, one behaviour.
[[nodiscard]] core::Ref<core::MutableArray>
    KEELSTONE_EXPORT arrayByRemovingLastObject(const core::Ref<core::Array> &array);
[[nodiscard]] core::Ref<core::MutableArray>
    KEELSTONE_EXPORT arrayByDeletingLastObject(const core::Ref<core::Array> &array);
// The array without every element equal to one of `objects`.
[[nodiscard]] core::Ref<core::MutableArray>
    KEELSTONE_EXPORT arrayByRemovingObjectsInArray(const core::Ref<core::Array> &array,
                                                   const core::Ref<core::Array> &objects);
// Elements 0 to n-1; n must lie in [0, count].
[[nodiscard]] core::Ref<core::MutableArray> KEELSTONE_EXPORT
arrayByExtractingObjectsToIndex(const core::Ref<core::Array> &array, qsizetype n);
// The elements that `collection` (an array, a set, or any object answering containsObject:)
// contains, in array order, duplicates kept: the intersection. Two names, one behaviour.
[[nodiscard]] core::Ref<core::MutableArray> KEELSTONE_EXPORT
unionArrayWithObjects(const core::Ref<core::Array> &array, const core::Id &collection);
[[nodiscard]] core::Ref<core::MutableArray> KEELSTONE_EXPORT
arrayContainingObjects(const core::Ref<core::Array> &array, const core::Id &collection);
// YES for an empty `objects`.
[[nodiscard]] KEELSTONE_EXPORT bool
containsAllObjectsFromArray(const core::Ref<core::Array> &array,
                            const core::Ref<core::Array> &objects);
// NO for an empty `objects`.
[[nodiscard]] KEELSTONE_EXPORT bool
containsAtLeastOneObjectFromArray(const core::Ref<core::Array> &array,
                                  const core::Ref<core::Array> &objects);
// For each of `objects`, in its order, the first position of it in the array (as integer
// numbers); nil as soon as one is missing.
[[nodiscard]] KEELSTONE_EXPORT core::Ref<core::MutableArray>
indexesOfObjects(const core::Ref<core::Array> &array, const core::Ref<core::Array> &objects);
// The elements at the given positions, in their order. Every position is checked first: one
// outside the array raises "Invalid parameter not satisfying: index >= 0 && index < [self count]".
[[nodiscard]] KEELSTONE_EXPORT core::Ref<core::MutableArray>
arrayForIndexes(const core::Ref<core::Array> &array, const core::Ref<core::Array> &indexes);
// Sends the registered two-argument operation to every element, in array order.
KEELSTONE_EXPORT void
makeObjectsPerformSelectorWithObjectWithObject(const core::Ref<core::Array> &array,
                                               core::Selector selector, const core::Id &first,
                                               const core::Id &second);
// One entry per element: a registered operation of that name (not for dictionaries), a
// dictionary's entry, or a stored object's value for the key (paths allowed); a missing
// value is the empty text. With allowArray an array value adds its elements instead.
[[nodiscard]] core::Ref<core::MutableArray>
    KEELSTONE_EXPORT valueForKeyAllowArray(const core::Ref<core::Array> &array, const QString &key,
                                           bool allowArray = false);
// The first element whose value for the key is a text equal to s: a dictionary's entry, or
// the result of the element's registered operation named by the key. nil when none.
[[nodiscard]] KEELSTONE_EXPORT core::Id
objectWithStringValueForKey(const core::Ref<core::Array> &array, const QString &s,
                            const QString &key);

} // namespace keelstone
