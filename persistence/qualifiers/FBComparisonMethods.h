#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Selector.h>

namespace keelstone {

// -1, 0 or 1 by the receiver's "compare:" (texts, numbers and dates compare directly).
[[nodiscard]] int compareObjects(const core::Id &receiver, const core::Id &other);

// The comparison operations every object answers, by these names: they are the operators
// of qualifiers ("isEqualTo:", "isNotEqualTo:", "isLessThan:", "isLessThanOrEqualTo:",
// "isGreaterThan:", "isGreaterThanOrEqualTo:", "doesContain:", "isLike:",
// "isCaseInsensitiveLike:"). They are registered on the root class when the library is
// loaded, so a class may answer one differently by registering its own. The free functions
// are the root class's answers; a nil receiver answers NO, as a message to nil does.
//
// The ordering tests use the receiver's "compare:"; a receiver without one raises the
// platform's unknown-operation exception, except that isNotEqualTo: of such a receiver
// (a stored object, say) answers whether the two are different objects.
[[nodiscard]] bool isEqualTo(const core::Id &receiver, const core::Id &other);
[[nodiscard]] KEELSTONE_EXPORT bool isNotEqualTo(const core::Id &receiver, const core::Id &other);
[[nodiscard]] KEELSTONE_EXPORT bool isLessThan(const core::Id &receiver, const core::Id &other);
[[nodiscard]] bool isLessThanOrEqualTo(const core::Id &receiver, const core::Id &other);
[[nodiscard]] bool isGreaterThan(const core::Id &receiver, const core::Id &other);
[[nodiscard]] bool isGreaterThanOrEqualTo(const core::Id &receiver, const core::Id &other);
// An array receiver that holds the argument; NO for every other receiver.
[[nodiscard]] bool doesContain(const core::Id &receiver, const core::Id &other);
// A text receiver in which the text argument occurs ("*" and "?" are plain characters
// here); NO for other receivers and for an empty argument.
[[nodiscard]] bool isLike(const core::Id &receiver, const core::Id &other);
[[nodiscard]] bool isCaseInsensitiveLike(const core::Id &receiver, const core::Id &other);

// Sends the comparison named by the selector to the receiver (by name, so a class's own
// registration answers). A receiver without that operation raises the
// internal-inconsistency exception "Invalid parameter not satisfying: methodIMP != NULL".
[[nodiscard]] KEELSTONE_EXPORT bool
performComparison(const core::Id &receiver, core::Selector comparison, const core::Id &other);

} // namespace keelstone
