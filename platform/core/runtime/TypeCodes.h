/*
 * Chooses at compile time how a C++ value becomes an Argument and how it is read back. Each
 * convertible type has a one-character code, a from and a to; void has the code alone, since there
 * is nothing to convert. Enums go through their underlying type and const references through the
 * plain type, so they share its code and conversions. A type that matches no specialisation fails
 * to compile, because the primary template is only declared.
 */
#pragma once

#include "platform/core/CoreExport.h"

#include "Argument.h"

#include <QString>

#include <type_traits>

namespace core {

// Maps a C++ parameter or return type to its type code and converts it to and from an
// Argument. Objects travel as Ref (checked down-cast), texts as String, scalars by value.
template <class T, class Enable = void> struct TypeCode;

[[noreturn]] CORE_EXPORT void throwArgumentTypeMismatch(const char *expected, const Object *got);
CORE_EXPORT QString stringFromArgument(const Argument &a);
CORE_EXPORT Argument argumentFromString(const QString &s);

template <> struct TypeCode<void>
{
    static constexpr char code = 'v';
};

// A null object gives a null Ref without any type check. A non-null object of the wrong class
// throws, so a caller never mistakes a mismatch for nil.
template <class T> struct TypeCode<Ref<T>>
{
    static constexpr char code = '@';
    static Ref<T> from(const Argument &a)
    {
        Id o = a.object();
        if (!o)
            return {};
        Ref<T> r = cast<T>(o);
        if (!r)
            throwArgumentTypeMismatch(typeid(T).name(), o.get());
        return r;
    }
    static Argument to(const Ref<T> &v) { return Argument(Id(v)); }
};

// Texts share the object code '@', because they travel as String objects.
template <> struct TypeCode<QString>
{
    static constexpr char code = '@';
    static QString from(const Argument &a) { return stringFromArgument(a); }
    static Argument to(const QString &v) { return argumentFromString(v); }
};

template <> struct TypeCode<Selector>
{
    static constexpr char code = ':';
    static Selector from(const Argument &a) { return a.selector(); }
    static Argument to(Selector s) { return Argument(s); }
};

// Passes the Argument through unconverted, for callees that want to inspect it themselves.
template <> struct TypeCode<Argument>
{
    static constexpr char code = '@';
    static Argument from(const Argument &a) { return a; }
    static Argument to(const Argument &a) { return a; }
};

namespace detail {
// The exact types are tested before the general integral branches, so what falls through to 'q' or
// 'Q' is chosen by signedness alone: long and long long both give 'q'. Whatever is not integral or
// float ends as 'd', including long double.
template <class T> constexpr char scalarCode()
{
    if constexpr (std::is_same_v<T, bool>)
        return 'c'; // the platform's BOOL
    else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char>)
        return 'c';
    else if constexpr (std::is_same_v<T, unsigned char>)
        return 'C';
    else if constexpr (std::is_same_v<T, short>)
        return 's';
    else if constexpr (std::is_same_v<T, unsigned short>)
        return 'S';
    else if constexpr (std::is_same_v<T, int>)
        return 'i';
    else if constexpr (std::is_same_v<T, unsigned int>)
        return 'I';
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return 'q';
    else if constexpr (std::is_integral_v<T>)
        return 'Q';
    else if constexpr (std::is_same_v<T, float>)
        return 'f';
    else
        return 'd';
}
} // namespace detail

template <class T> struct TypeCode<T, std::enable_if_t<std::is_arithmetic_v<T>>>
{
    // The code comes from T, while the conversions below use the widest type of each family and
    // then narrow with a plain cast. No range check happens here: 300 read as unsigned char
    // becomes 44.
    static constexpr char code = detail::scalarCode<T>();
    static T from(const Argument &a)
    {
        if constexpr (std::is_same_v<T, bool>)
            return a.boolValue();
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(a.doubleValue());
        else if constexpr (std::is_unsigned_v<T>)
            return static_cast<T>(a.unsignedLongLongValue());
        else
            return static_cast<T>(a.longLongValue());
    }
    static Argument to(T v)
    {
        // The code passed along keeps the original width, although the value is widened. bool
        // counts as unsigned in the type traits, so it is excluded explicitly and goes the signed
        // way, which matches its code 'c'.
        if constexpr (std::is_floating_point_v<T>)
            return Argument::ofType(code, static_cast<double>(v));
        else if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
            return Argument::ofType(code, static_cast<unsigned long long>(v));
        else
            return Argument::ofType(code, static_cast<long long>(v));
    }
};

template <class T> struct TypeCode<T, std::enable_if_t<std::is_enum_v<T>>>
{
    using U = std::underlying_type_t<T>;
    // An enum declared with underlying type unsigned char therefore has the code 'C'.
    static constexpr char code = TypeCode<U>::code;
    static T from(const Argument &a) { return static_cast<T>(TypeCode<U>::from(a)); }
    static Argument to(T v) { return TypeCode<U>::to(static_cast<U>(v)); }
};

// Parameters are taken by value or const reference alike.
template <class T> struct TypeCode<const T &> : TypeCode<T>
{
};

} // namespace core
