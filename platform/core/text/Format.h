#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Argument.h"
#include "platform/core/runtime/Fwd.h"

#include <QString>

#include <array>
#include <concepts>
#include <span>
#include <type_traits>

namespace core {

// The one formatter of the system: printf conversions plus %@, checked against the
// arguments at run time, so that a translated text used as a format can never crash.
//
// Conversions: %@ (description of any object, "(null)" for nil), %d %i %u %x %X %c with
// the length modifiers h hh l ll q z, %s (a String), %f %e %g (%E %G), %%. Flags
// '-' '0' '+' ' ' ('#' for %x), field width and precision, both also as '*'.
// A Number or any numeric scalar serves the integer and the floating conversions.
// Raises NSInvalidArgumentException, naming the format, for a missing argument, an
// argument that cannot serve its conversion, an unknown conversion or a width or
// precision above 100000. Arguments beyond those the format uses are ignored.
[[nodiscard]] CORE_EXPORT QString format(const QString &fmt, std::span<const Argument> args);

namespace detail {
CORE_EXPORT inline Argument formatArgument(const Argument &a)
{
    return a;
}
template <class T> Argument formatArgument(const Ref<T> &o)
{
    return Argument(Id(o));
}
CORE_EXPORT inline Argument formatArgument(std::nullptr_t)
{
    return Argument(nullptr);
}
CORE_EXPORT Argument formatArgument(const QString &s);
CORE_EXPORT Argument formatArgument(const char *s);
template <class T>
requires std::is_arithmetic_v<T> Argument formatArgument(T v)
{
    if constexpr (std::is_same_v<T, bool>)
        return Argument::ofType('c', static_cast<long long>(v));
    else if constexpr (std::is_floating_point_v<T>)
        return Argument::ofType('d', static_cast<double>(v));
    else if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(long long))
        return Argument::ofType('Q', static_cast<unsigned long long>(v));
    else if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int))
        return Argument::ofType(sizeof(T) > sizeof(int) ? 'Q' : 'I',
                                static_cast<unsigned long long>(v));
    else
        return Argument::ofType(sizeof(T) > sizeof(int) ? 'q' : 'i', static_cast<long long>(v));
}

template <class T>
concept FormatArgument = requires(const T &a)
{
    formatArgument(a);
};
} // namespace detail

// format("Object%5d", 12), format("%@ Error: %d", name, code) ...
template <class... A>
requires(detail::FormatArgument<A> &&...) [[nodiscard]] QString
    format(const QString &fmt, const A &...args)
{
    const std::array<Argument, sizeof...(A)> list{detail::formatArgument(args)...};
    return format(fmt, std::span<const Argument>(list.data(), list.size()));
}

} // namespace core
