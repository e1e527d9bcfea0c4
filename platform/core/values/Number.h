/*
 * Stores one scalar in a union, with _kind telling which member is in use, and offers conversions
 * to the other scalar types. The conversions and compare are virtual, so a subclass can hold its
 * value in another way, while kind and isIntegral stay tied to _kind. The free functions at the
 * end are short forms of the factories.
 */
#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/runtime/Object.h"

namespace core {

// A boxed scalar that keeps its kind; numbers of different kinds are equal when their
// values are.
class CORE_EXPORT Number : public Object, public Coding
{
    CORE_OBJECT(Number)
public:
    enum class Kind
    {
        Bool,
        Int,
        LongLong,
        UnsignedLongLong,
        Double
    };

    Number() = default;
    static Ref<Number> withBool(bool v);
    static Ref<Number> withInt(int v);
    static Ref<Number> withLongLong(long long v);
    static Ref<Number> withUnsignedLongLong(unsigned long long v);
    static Ref<Number> withDouble(double v);

    [[nodiscard]] Kind kind() const { return _kind; }
    // The type code of the kind: 'c', 'i', 'q', 'Q', 'd'.
    [[nodiscard]] virtual char objCType() const;
    [[nodiscard]] virtual bool boolValue() const;
    [[nodiscard]] virtual int intValue() const;
    [[nodiscard]] virtual long long longLongValue() const;
    [[nodiscard]] virtual unsigned long long unsignedLongLongValue() const;
    [[nodiscard]] virtual double doubleValue() const;
    [[nodiscard]] virtual QString stringValue() const;
    // -1, 0 or 1.
    [[nodiscard]] virtual int compare(const Ref<Number> &other) const;
    [[nodiscard]] bool isIntegral() const { return _kind != Kind::Double; }

    bool isEqual(const Object *other) const override;
    size_t hash() const override;
    QString description() const override { return stringValue(); }
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;
    // A boolean reads back as the shared instance.
    Id awakeAfterUsingCoder(Coder &coder) override;

protected:
    // Leaves the value at zero; the factories write the member that fits k straight afterwards.
    Number(Kind k) : _kind(k) {}
    Kind _kind = Kind::Int;
    // Bool, Int and LongLong use _i, UnsignedLongLong uses _u and Double uses _d. A
    // default-constructed Number is the Int 0.
    union {
        long long _i = 0;
        unsigned long long _u;
        double _d;
    };
};

// The argument's type chooses the kind: num(3) makes an Int, num(3.0) a Double.
inline Ref<Number> num(int v)
{
    return Number::withInt(v);
}
inline Ref<Number> num(long long v)
{
    return Number::withLongLong(v);
}
inline Ref<Number> num(double v)
{
    return Number::withDouble(v);
}
// Needed beside num, since num(true) would pick the int overload and give the Int 1.
inline Ref<Number> boolean(bool v)
{
    return Number::withBool(v);
}

} // namespace core
