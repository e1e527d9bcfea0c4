#pragma once

#include "platform/core/CoreExport.h"

#include "Fwd.h"
#include "Selector.h"

#include <QString>

namespace core {

// One typed value crossing a dynamic call: an argument or a return value. The type
// codes are those of method signatures: 'v' nothing, '@' object, ':' selector,
// 'c' BOOL/char, 'C' unsigned char, 's' 'S' short, 'i' 'I' int, 'q' 'Q' 64-bit,
// 'f' float, 'd' double, 'B' C++ bool.
class CORE_EXPORT Argument
{
public:
    Argument() noexcept = default; // 'v'
    Argument(const Id &o);
    Argument(Id &&o);
    template <class T> Argument(const Ref<T> &o) : Argument(Id(o)) {}
    Argument(std::nullptr_t) : _type('@') {}
    Argument(Selector s) noexcept : _type(':'), _selector(s) {}

    static Argument ofType(char type, long long v) noexcept;
    static Argument ofType(char type, unsigned long long v) noexcept;
    static Argument ofType(char type, double v) noexcept;
    static Argument fromBool(bool v) noexcept { return ofType('c', static_cast<long long>(v)); }
    static Argument fromInt(long long v) noexcept { return ofType('q', v); }
    static Argument fromDouble(double v) noexcept { return ofType('d', v); }

    [[nodiscard]] char type() const noexcept { return _type; }
    [[nodiscard]] bool isVoid() const noexcept { return _type == 'v'; }
    [[nodiscard]] bool isObject() const noexcept { return _type == '@'; }
    [[nodiscard]] bool isScalar() const noexcept;

    // The value as an object: scalars are boxed in a Number, 'v' answers nil.
    [[nodiscard]] Id object() const;
    // Scalar views; an object argument holding a Number is unboxed, nil is 0.
    [[nodiscard]] bool boolValue() const;
    [[nodiscard]] long long longLongValue() const;
    [[nodiscard]] unsigned long long unsignedLongLongValue() const;
    [[nodiscard]] double doubleValue() const;
    [[nodiscard]] Selector selector() const noexcept { return _selector; }
    // Converts to the given type code, boxing or unboxing as needed.
    [[nodiscard]] Argument convertedTo(char type) const;

    [[nodiscard]] QString description() const;

private:
    char _type = 'v';
    union {
        long long _i = 0;
        unsigned long long _u;
        double _d;
    };
    Id _object;
    Selector _selector;
};

[[nodiscard]] bool isIntegerTypeCode(char t) noexcept;
[[nodiscard]] bool isUnsignedTypeCode(char t) noexcept;
[[nodiscard]] bool isFloatTypeCode(char t) noexcept;

} // namespace core

// Completes Object for the inline members above, which destroy a Ref<Object>.
#include "Object.h"
