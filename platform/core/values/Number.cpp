/*
 * Creates boxed numbers, converts them between scalar types, compares and hashes them, and
 * archives them. The factories set the kind and the matching union member together, and the
 * conversions use that kind to read the value back. Equality is defined through compare, and hash
 * is written to follow it, so a change to one calls for a look at the other. In an archive the
 * type code comes before the value, because the reader needs the code to know which type to ask
 * for.
 */
#include "Number.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/runtime/Exception.h"
#include "platform/core/runtime/ScalarTypes.h"

#include <QHashFunctions>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace core {

CORE_DEFINE_CLASS(Number, Object, "Number")
{
    c.alias(QStringLiteral("NSNumber"));
    c.method("boolValue", &Number::boolValue);
    c.method("intValue", &Number::intValue);
    c.method("longLongValue", &Number::longLongValue);
    c.method("doubleValue", &Number::doubleValue);
    c.method("stringValue", &Number::stringValue);
    c.method("compare:", &Number::compare);
}

// Booleans are two shared objects, each built once on first use by its lambda, so equal booleans
// obtained here are also the same object.
Ref<Number> Number::withBool(bool v)
{
    static Ref<Number> yes = [] {
        Ref<Number> n(new Number(Kind::Bool));
        n->_i = 1;
        return n;
    }();
    static Ref<Number> no = [] {
        Ref<Number> n(new Number(Kind::Bool));
        n->_i = 0;
        return n;
    }();
    return v ? yes : no;
}

Ref<Number> Number::withInt(int v)
{
    Ref<Number> n(new Number(Kind::Int));
    n->_i = v;
    return n;
}

Ref<Number> Number::withLongLong(long long v)
{
    Ref<Number> n(new Number(Kind::LongLong));
    n->_i = v;
    return n;
}

Ref<Number> Number::withUnsignedLongLong(unsigned long long v)
{
    Ref<Number> n(new Number(Kind::UnsignedLongLong));
    n->_u = v;
    return n;
}

Ref<Number> Number::withDouble(double v)
{
    Ref<Number> n(new Number(Kind::Double));
    n->_d = v;
    return n;
}

namespace {

// Both directions of archiving use this mapping: encodeWithCoder through objCType, and
// initWithCoder by searching NumberKinds for the kind whose code matches. Without a case here a
// new kind would be archived as 'i', and without an entry in NumberKinds it could not be read
// back.
char typeCodeOfKind(Number::Kind kind)
{
    switch (kind) {
    case Number::Kind::Bool:
        return 'c';
    case Number::Kind::Int:
        return 'i';
    case Number::Kind::LongLong:
        return 'q';
    case Number::Kind::UnsignedLongLong:
        return 'Q';
    case Number::Kind::Double:
        return 'd';
    }
    return 'i';
}

constexpr Number::Kind NumberKinds[] = {Number::Kind::Bool, Number::Kind::Int,
                                        Number::Kind::LongLong, Number::Kind::UnsignedLongLong,
                                        Number::Kind::Double};

} // namespace

char Number::objCType() const
{
    return typeCodeOfKind(_kind);
}

bool Number::boolValue() const
{
    return _kind == Kind::Double ? _d != 0.0 : _i != 0;
}

int Number::intValue() const
{
    // Keeps the low 32 bits of the 64-bit value, so 4294967297 gives 1. A Double has been clamped
    // to the long long range before that.
    return int(longLongValue());
}

long long Number::longLongValue() const
{
    switch (_kind) {
    case Kind::Double:
        // Casting a NaN or an out-of-range double to an integer is undefined in C++, so these
        // cases are settled before the cast. The limit is 2^63: 1e19 gives 9223372036854775807 and
        // -1e19 gives the smallest long long.
        if (std::isnan(_d))
            return 0;
        if (_d >= 9.2233720368547758e18)
            return std::numeric_limits<long long>::max();
        if (_d <= -9.2233720368547758e18)
            return std::numeric_limits<long long>::min();
        return (long long)_d;
    case Kind::UnsignedLongLong:
        return (long long)_u;
    case Kind::Bool:
    case Kind::Int:
    case Kind::LongLong:
        return _i;
    }
    return _i;
}

unsigned long long Number::unsignedLongLongValue() const
{
    switch (_kind) {
    case Kind::Double:
        return _d <= 0 ? 0ULL : (unsigned long long)_d;
    case Kind::UnsignedLongLong:
        return _u;
    case Kind::Bool:
    case Kind::Int:
    case Kind::LongLong:
        // A negative value wraps modulo 2^64, -1 becoming 18446744073709551615, so compare sorts
        // out negative operands before it calls this.
        return (unsigned long long)_i;
    }
    return _u;
}

double Number::doubleValue() const
{
    switch (_kind) {
    case Kind::Double:
        return _d;
    case Kind::UnsignedLongLong:
        return double(_u);
    case Kind::Bool:
    case Kind::Int:
    case Kind::LongLong:
        return double(_i);
    }
    return 0.0;
}

QString Number::stringValue() const
{
    switch (_kind) {
    case Kind::Double:
        // Uses the fewest digits that still read back as the same double, so 0.1 gives "0.1".
        return QString::number(_d, 'g', QLocale::FloatingPointShortest);
    case Kind::UnsignedLongLong:
        return QString::number(_u);
    case Kind::Bool:
    case Kind::Int:
    case Kind::LongLong:
        return QString::number(_i);
    }
    return QString();
}

int Number::compare(const Ref<Number> &other) const
{
    // A number is greater than a missing one. The hand-over after this test flips the sign because
    // the operands change places, and it requires this object to be a plain Number, so that
    // Number::compare does not pass the same pair on again.
    if (!other)
        return 1;
    // Another kind of number (a decimal) compares by its own rules.
    if (other->classObject() != Number::staticClass() && classObject() == Number::staticClass())
        return -other->compare(Ref<Number>(const_cast<Number *>(this)));
    bool integral = isIntegral() && other->isIntegral();
    if (integral) {
        bool au = _kind == Kind::UnsignedLongLong, bu = other->_kind == Kind::UnsignedLongLong;
        if (au || bu) {
            // Compare as unsigned when both are non-negative, else the signed one is smaller.
            long long a = longLongValue(), b = other->longLongValue();
            // The !au test matters because longLongValue shows a large unsigned value as negative:
            // 18446744073709551615 reads as -1 and would sort below 5 without it. A signed -1
            // against an unsigned 5 does end here.
            if (!au && a < 0)
                return -1;
            if (!bu && b < 0)
                return 1;
            unsigned long long x = unsignedLongLongValue(), y = other->unsignedLongLongValue();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // Neither side is unsigned, so both values are in _i.
        long long a = _i, b = other->_i;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // At least one side is a Double, so 3 against 3.5 is decided as 3.0 < 3.5 and gives -1.
    double a = doubleValue(), b = other->doubleValue();
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool Number::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    auto *n = dynamic_cast<const Number *>(other);
    // A null pointer and an object of another type both end here, as the cast gives null for
    // either.
    if (!n)
        return false;
    return compare(Ref<Number>(const_cast<Number *>(n))) == 0;
}

size_t Number::hash() const
{
    double d = doubleValue();
    // A Double without a fraction is hashed as an integer, so that 3.0 gets the same hash as the
    // Int 3, which compare calls equal. The bound lies just under 2^63 and keeps the value within
    // long long; 2.5 is hashed as a double.
    if (_kind != Kind::Double || (std::floor(d) == d && std::fabs(d) < 9.2e18))
        return qHash(longLongValue());
    return qHash(d);
}

// The kind's type code first, then the value in that type.
void Number::encodeWithCoder(Coder &coder) const
{
    const char t = objCType();
    coder.encodeValueOfObjCType('C', Argument::ofType('C', (unsigned long long)t));
    // The scalar class of the code, not _kind, picks the union member to write. initWithCoder
    // switches in the same way, so the two must change together.
    switch (scalarTypeForCode(t)->kind) {
    case ScalarKind::Floating:
        coder.encodeValueOfObjCType(t, Argument::ofType(t, _d));
        break;
    case ScalarKind::Unsigned:
        coder.encodeValueOfObjCType(t, Argument::ofType(t, _u));
        break;
    case ScalarKind::Signed:
    case ScalarKind::Boolean:
        coder.encodeValueOfObjCType(t, Argument::ofType(t, _i));
        break;
    }
}

void Number::initWithCoder(Coder &coder)
{
    const char t = char(coder.decodeValueOfObjCType('C').unsignedLongLongValue());
    const Kind *kind = std::find_if(std::begin(NumberKinds), std::end(NumberKinds),
                                    [t](Kind k) { return typeCodeOfKind(k) == t; });
    // The next statement dereferences kind and so relies on raise not returning. The object is
    // still unchanged at this point.
    if (kind == std::end(NumberKinds))
        Exception::raise(ArchiverException, QStringLiteral("archived number of unknown kind"));
    _kind = *kind;
    const Argument value = coder.decodeValueOfObjCType(t);
    switch (scalarTypeForCode(t)->kind) {
    case ScalarKind::Floating:
        _d = value.doubleValue();
        break;
    case ScalarKind::Unsigned:
        _u = value.unsignedLongLongValue();
        break;
    case ScalarKind::Signed:
    case ScalarKind::Boolean:
        // A non-zero boolean is stored as 1, the value withBool uses, so that compare, which looks
        // at _i, finds two true values equal.
        _i = _kind == Kind::Bool ? value.longLongValue() != 0 : value.longLongValue();
        break;
    }
}

Id Number::awakeAfterUsingCoder(Coder &)
{
    // An instance of a subclass is left alone, because withBool would put a plain Number in its
    // place.
    if (_kind == Kind::Bool && classObject() == staticClass())
        return withBool(_i != 0);
    return {};
}

} // namespace core
