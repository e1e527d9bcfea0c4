/*
 * Boxes, unboxes and converts values tagged with a one-character type code, and moves scalars
 * between such values and raw memory. The scalar type table gives a code its kind and size, and
 * the kind decides which of _d, _i and _u the ofType functions fill and the readers use.
 * convertedTo reads the value in the widest form of the target's kind and tags it again through
 * ofType. ofType does not cut a value to the size of a narrow code; storeScalarAt does that when
 * it writes to memory.
 */
#include "Argument.h"

#include "Exception.h"
#include "ScalarTypes.h"
#include "TypeCodes.h"
#include "platform/core/values/Number.h"
#include "platform/core/values/String.h"

#include <cstring>

namespace core {

// The codes that C++ types take in signatures are those of the table, at the types' sizes.
// (By place, not by pointer: the sanitizers' builds refuse a pointer test in a constant.)
template <class T> constexpr bool tableHolds()
{
    // Unsigned, so that a code above 127 cannot become a negative index. The bounds test must come
    // before the lookup, and a negative place means the code has no table entry.
    const auto c = static_cast<unsigned char>(TypeCode<T>::code);
    if (c >= detail::ScalarTypePlaces.size() || detail::ScalarTypePlaces[c] < 0)
        return false;
    return ScalarTypeTable[size_t(detail::ScalarTypePlaces[c])].size == int(sizeof(T));
}
static_assert(tableHolds<char>() && tableHolds<unsigned char>() && tableHolds<short>() &&
              tableHolds<unsigned short>() && tableHolds<int>() && tableHolds<unsigned int>() &&
              tableHolds<long long>() && tableHolds<unsigned long long>() && tableHolds<float>() &&
              tableHolds<double>());

// Boolean kinds count as integers here; a code without a table entry answers false.
bool isIntegerTypeCode(char t) noexcept
{
    const ScalarType *type = scalarTypeForCode(t);
    return type && type->kind != ScalarKind::Floating;
}

// Boolean kinds are not unsigned, so their values travel in _i.
bool isUnsignedTypeCode(char t) noexcept
{
    const ScalarType *type = scalarTypeForCode(t);
    return type && type->kind == ScalarKind::Unsigned;
}

bool isFloatTypeCode(char t) noexcept
{
    const ScalarType *type = scalarTypeForCode(t);
    return type && type->kind == ScalarKind::Floating;
}

Argument::Argument(const Id &o) : _type('@'), _object(o) {}
Argument::Argument(Id &&o) : _type('@'), _object(std::move(o)) {}

Argument Argument::ofType(char type, long long v) noexcept
{
    Argument a;
    a._type = type;
    if (isFloatTypeCode(type))
        a._d = double(v);
    else
        a._i = v;
    return a;
}

Argument Argument::ofType(char type, unsigned long long v) noexcept
{
    Argument a;
    a._type = type;
    if (isFloatTypeCode(type))
        a._d = double(v);
    else
        a._u = v;
    return a;
}

Argument Argument::ofType(char type, double v) noexcept
{
    Argument a;
    a._type = type;
    if (isFloatTypeCode(type))
        a._d = v;
    else if (isUnsignedTypeCode(type))
        a._u = v <= 0 ? 0ULL : (unsigned long long)(v);
    else
        a._i = (long long)(v);
    return a;
}

bool Argument::isScalar() const noexcept
{
    return isIntegerTypeCode(_type) || isFloatTypeCode(_type);
}

// Void boxes as nil, a selector as its text, and a code without a table entry as an int taken from
// _i.
Id Argument::object() const
{
    if (_type == '@')
        return _object;
    if (_type == 'v')
        return {};
    if (_type == ':')
        return str(_selector.string());
    const ScalarType *scalar = scalarTypeForCode(_type);
    if (scalar && scalar->isBOOL) {
        // A BOOL of 0 or 1 boxes as a boolean number.
        if (_i == 0 || _i == 1)
            return Number::withBool(_i != 0);
        // Other BOOL values keep their number: 2 boxes as the int 2, not as true.
        return Number::withInt(int(_i));
    }
    if (!scalar)
        return Number::withInt(int(_i));
    switch (scalar->kind) {
    case ScalarKind::Floating:
        return Number::withDouble(_d);
    case ScalarKind::Unsigned:
        // Narrower unsigned values box as signed 64-bit numbers, which hold them all: 4294967295
        // stays positive, where an int would give -1. Only the 8-byte size needs the unsigned box.
        return scalar->size == 8 ? Number::withUnsignedLongLong(_u)
                                 : Number::withLongLong((long long)_u);
    case ScalarKind::Signed:
    case ScalarKind::Boolean:
        break;
    }
    return scalar->size == 8 ? Number::withLongLong(_i) : Number::withInt(int(_i));
}

// Numbers and texts answer for themselves, another object is true when it is not nil, and void or
// a selector is false.
bool Argument::boolValue() const
{
    if (_type == '@') {
        if (auto n = cast<Number>(_object))
            return n->boolValue();
        if (auto s = cast<String>(_object))
            return s->boolValue();
        return bool(_object);
    }
    if (isFloatTypeCode(_type))
        return _d != 0.0;
    return isScalar() ? _i != 0 : false;
}

// An object that is neither a number nor a text gives 0, as do nil, void and selectors; a floating
// value loses its fraction.
long long Argument::longLongValue() const
{
    if (_type == '@') {
        if (auto n = cast<Number>(_object))
            return n->longLongValue();
        if (auto s = cast<String>(_object))
            return s->longLongValue();
        return 0;
    }
    if (isFloatTypeCode(_type))
        return (long long)_d;
    return isScalar() ? _i : 0;
}

unsigned long long Argument::unsignedLongLongValue() const
{
    if (_type == '@') {
        // A number is asked for its unsigned value directly; texts and other objects take the
        // signed reading and are cast, so a text reading as -1 gives 18446744073709551615.
        if (auto n = cast<Number>(_object))
            return n->unsignedLongLongValue();
        return (unsigned long long)longLongValue();
    }
    // Negative values become 0, the same rule as in ofType for doubles.
    if (isFloatTypeCode(_type))
        return _d <= 0 ? 0ULL : (unsigned long long)_d;
    return isScalar() ? _u : 0;
}

double Argument::doubleValue() const
{
    if (_type == '@') {
        if (auto n = cast<Number>(_object))
            return n->doubleValue();
        if (auto s = cast<String>(_object))
            return s->doubleValue();
        return 0.0;
    }
    if (isFloatTypeCode(_type))
        return _d;
    // Must come before the signed reading: 18446744073709551615 taken from _i would come out as
    // -1.0.
    if (isUnsignedTypeCode(_type))
        return double(_u);
    return isScalar() ? double(_i) : 0.0;
}

// The same code returns the value untouched. The special targets (object, void, selector) are
// settled first, then the scalar kinds; a code without a table entry ends at the signed
// conversion.
Argument Argument::convertedTo(char type) const
{
    if (type == _type)
        return *this;
    if (type == '@')
        return Argument(object());
    if (type == 'v')
        return {};
    // Only an object can name a selector, through its text; a scalar gives a default Selector.
    if (type == ':')
        return Argument(_type == '@' ? Selector(textOf(_object)) : Selector());
    const ScalarType *scalar = scalarTypeForCode(type);
    if (scalar && scalar->kind == ScalarKind::Floating)
        return ofType(type, doubleValue());
    if (scalar && scalar->isBOOL) {
        // A text or other object as a BOOL: its truth; a C++ bool takes any number's truth.
        if (_type == '@' && !cast<Number>(_object))
            return ofType(type, (long long)boolValue());
        // The number 2 becomes 1 for the Boolean kind but stays 2 for a BOOL of another kind.
        return ofType(type, scalar->kind == ScalarKind::Boolean ? (long long)boolValue()
                                                                : longLongValue());
    }
    if (scalar && scalar->kind == ScalarKind::Unsigned)
        return ofType(type, unsignedLongLongValue());
    return ofType(type, longLongValue());
}

// The address must have type.size readable bytes but needs no alignment, because memcpy does the
// reading. The argument of the read lambda only selects the type to load.
Argument scalarAt(const ScalarType &type, const void *address) noexcept
{
    const auto read = [address](auto v) {
        std::memcpy(&v, address, sizeof v);
        return v;
    };
    switch (type.kind) {
    case ScalarKind::Floating:
        return Argument::ofType(type.code, type.size == 4 ? double(read(float())) : read(double()));
    case ScalarKind::Boolean:
        // Read as a byte, since loading anything but 0 or 1 into a bool is undefined; a stored 2
        // gives 1.
        return Argument::ofType(type.code, (long long)(read((unsigned char)0) != 0));
    case ScalarKind::Unsigned:
        switch (type.size) {
        case 1:
            return Argument::ofType(type.code, (unsigned long long)read(quint8()));
        case 2:
            return Argument::ofType(type.code, (unsigned long long)read(quint16()));
        case 4:
            return Argument::ofType(type.code, (unsigned long long)read(quint32()));
        default:
            return Argument::ofType(type.code, (unsigned long long)read(quint64()));
        }
    case ScalarKind::Signed:
        break;
    }
    // The signed types extend the sign: the byte 0xFF gives -1 here and 255 in the unsigned
    // branch.
    switch (type.size) {
    case 1:
        return Argument::ofType(type.code, (long long)read(qint8()));
    case 2:
        return Argument::ofType(type.code, (long long)read(qint16()));
    case 4:
        return Argument::ofType(type.code, (long long)read(qint32()));
    default:
        return Argument::ofType(type.code, (long long)read(qint64()));
    }
}

// Converts the value to the type's kind, then writes through memcpy, so the address needs room but
// no alignment. Integers wrap without a range check: 300 stored in one byte leaves 44. The Boolean
// kind writes one byte, 0 or 1.
void storeScalarAt(const ScalarType &type, const Argument &value, void *address)
{
    const auto write = [address](auto v) { std::memcpy(address, &v, sizeof v); };
    switch (type.kind) {
    case ScalarKind::Floating:
        if (type.size == 4)
            write(float(value.doubleValue()));
        else
            write(value.doubleValue());
        return;
    case ScalarKind::Boolean:
        write(quint8(value.boolValue()));
        return;
    case ScalarKind::Unsigned:
    case ScalarKind::Signed:
        break;
    }
    // Two's complement: the low bytes of the 64-bit value are the narrowed value.
    const quint64 bits = type.kind == ScalarKind::Unsigned ? quint64(value.unsignedLongLongValue())
                                                           : quint64(value.longLongValue());
    switch (type.size) {
    case 1:
        write(quint8(bits));
        return;
    case 2:
        write(quint16(bits));
        return;
    case 4:
        write(quint32(bits));
        return;
    default:
        write(bits);
        return;
    }
}

QString Argument::description() const
{
    // object() gives nil for void, so without this test the two would read alike.
    if (_type == 'v')
        return QStringLiteral("(void)");
    return describe(object());
}

void throwArgumentTypeMismatch(const char *expected, const Object *got)
{
    Exception::raise(
        InvalidArgumentException,
        QStringLiteral("argument of class %1 where %2 was expected")
            .arg(got ? got->className() : QStringLiteral("nil"), QString::fromUtf8(expected)));
}

// Nil and void both give a null string. An object must be a text or a number, and any other class
// raises; scalars are boxed and described.
QString stringFromArgument(const Argument &a)
{
    if (a.isObject()) {
        Id o = a.object();
        if (!o)
            return QString();
        if (auto s = cast<String>(o))
            return s->string();
        if (auto n = cast<Number>(o))
            return n->stringValue();
        throwArgumentTypeMismatch("String", o.get());
    }
    if (a.type() == ':')
        return a.selector().string();
    if (a.isVoid())
        return QString();
    return describe(a.object());
}

Argument argumentFromString(const QString &s)
{
    // A null string becomes nil, while an empty one that is not null becomes a String object.
    // stringFromArgument turns that nil back into a null string.
    if (s.isNull())
        return Argument(Id());
    return Argument(Id(new String(s)));
}

} // namespace core
