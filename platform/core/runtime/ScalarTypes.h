#pragma once

// The scalar type codes of method signatures and archives, in one table: what each one holds
// in memory and which values it takes. Arguments, numbers, the archiver and Keelstone's
// archives and messages read it instead of each knowing the codes. '@' (object), ':'
// (selector) and 'v' (nothing) are no scalars.
#include "platform/core/CoreExport.h"

#include "Argument.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace core {

enum class ScalarKind : char
{
    Signed,
    Unsigned,
    Boolean, // C++ bool
    Floating,
};

struct ScalarType
{
    char code;
    ScalarKind kind;
    int size;                   // bytes of its C type
    long long minimum;          // the integer range; 0 for floating types
    unsigned long long maximum; // (as unsigned: LLONG_MAX for the signed 64-bit type)
    bool isBOOL;                // the platform's BOOL: boxes 0 and 1 as booleans
};

// In the order the archiver's and the messages' tables list them.
inline constexpr ScalarType ScalarTypeTable[] = {
    {'c', ScalarKind::Signed, 1, -128, 127, true},
    {'C', ScalarKind::Unsigned, 1, 0, 0xFF, false},
    {'s', ScalarKind::Signed, 2, -32768, 32767, false},
    {'S', ScalarKind::Unsigned, 2, 0, 0xFFFF, false},
    {'i', ScalarKind::Signed, 4, -2147483647LL - 1, 2147483647, false},
    {'I', ScalarKind::Unsigned, 4, 0, 0xFFFFFFFFULL, false},
    {'q', ScalarKind::Signed, 8, -9223372036854775807LL - 1, 9223372036854775807ULL, false},
    {'Q', ScalarKind::Unsigned, 8, 0, ~0ULL, false},
    {'f', ScalarKind::Floating, 4, 0, 0, false},
    {'d', ScalarKind::Floating, 8, 0, 0, false},
    {'B', ScalarKind::Boolean, 1, 0, 1, true},
};

namespace detail {
// Each ASCII code's place in the table, -1 for no scalar: looked up on every dynamic call.
constexpr std::array<signed char, 128> scalarTypePlaces()
{
    std::array<signed char, 128> places{};
    places.fill(-1);
    for (size_t i = 0; i < std::size(ScalarTypeTable); ++i)
        places[size_t(ScalarTypeTable[i].code)] = static_cast<signed char>(i);
    return places;
}
inline constexpr std::array<signed char, 128> ScalarTypePlaces = scalarTypePlaces();
} // namespace detail

// The scalar type of a code; nullptr for a code that is no scalar.
[[nodiscard]] constexpr const ScalarType *scalarTypeForCode(char code) noexcept
{
    const auto c = static_cast<unsigned char>(code);
    const int place = c < detail::ScalarTypePlaces.size() ? detail::ScalarTypePlaces[c] : -1;
    return place < 0 ? nullptr : &ScalarTypeTable[place];
}

// The value that the C type of the scalar type holds at the address, and a value written
// there as that type (narrowed as a C cast narrows).
[[nodiscard]] CORE_EXPORT Argument scalarAt(const ScalarType &type, const void *address) noexcept;
CORE_EXPORT void storeScalarAt(const ScalarType &type, const Argument &value, void *address);

} // namespace core
