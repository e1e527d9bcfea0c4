#include "Number.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/runtime/Exception.h"

#include <QHashFunctions>
#include <QLocale>

#include <cmath>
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

char Number::objCType() const
{
    switch (_kind) {
    case Kind::Bool:
        return 'c';
    case Kind::Int:
        return 'i';
    case Kind::LongLong:
        return 'q';
    case Kind::UnsignedLongLong:
        return 'Q';
    case Kind::Double:
        return 'd';
    }
    return 'i';
}

bool Number::boolValue() const
{
    return _kind == Kind::Double ? _d != 0.0 : _i != 0;
}

int Number::intValue() const
{
    return int(longLongValue());
}

long long Number::longLongValue() const
{
    switch (_kind) {
    case Kind::Double:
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
            if (!au && a < 0)
                return -1;
            if (!bu && b < 0)
                return 1;
            unsigned long long x = unsignedLongLongValue(), y = other->unsignedLongLongValue();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        long long a = _i, b = other->_i;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    double a = doubleValue(), b = other->doubleValue();
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool Number::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    auto *n = dynamic_cast<const Number *>(other);
    if (!n)
        return false;
    return compare(Ref<Number>(const_cast<Number *>(n))) == 0;
}

size_t Number::hash() const
{
    double d = doubleValue();
    if (_kind != Kind::Double || (std::floor(d) == d && std::fabs(d) < 9.2e18))
        return qHash(longLongValue());
    return qHash(d);
}

// The kind's type code first, then the value in that type.
void Number::encodeWithCoder(Coder &coder) const
{
    char t = objCType();
    coder.encodeValueOfObjCType('C', Argument::ofType('C', (unsigned long long)t));
    switch (_kind) {
    case Kind::Double:
        coder.encodeValueOfObjCType('d', Argument::ofType('d', _d));
        break;
    case Kind::UnsignedLongLong:
        coder.encodeValueOfObjCType('Q', Argument::ofType('Q', _u));
        break;
    case Kind::Bool:
    case Kind::Int:
    case Kind::LongLong:
        coder.encodeValueOfObjCType(t, Argument::ofType(t, _i));
        break;
    }
}

void Number::initWithCoder(Coder &coder)
{
    char t = char(coder.decodeValueOfObjCType('C').unsignedLongLongValue());
    switch (t) {
    case 'c':
        _kind = Kind::Bool;
        _i = coder.decodeValueOfObjCType('c').longLongValue() != 0;
        break;
    case 'i':
        _kind = Kind::Int;
        _i = coder.decodeValueOfObjCType('i').longLongValue();
        break;
    case 'q':
        _kind = Kind::LongLong;
        _i = coder.decodeValueOfObjCType('q').longLongValue();
        break;
    case 'Q':
        _kind = Kind::UnsignedLongLong;
        _u = coder.decodeValueOfObjCType('Q').unsignedLongLongValue();
        break;
    case 'd':
        _kind = Kind::Double;
        _d = coder.decodeValueOfObjCType('d').doubleValue();
        break;
    default:
        Exception::raise(ArchiverException, QStringLiteral("archived number of unknown kind"));
    }
}

Id Number::awakeAfterUsingCoder(Coder &)
{
    if (_kind == Kind::Bool && classObject() == staticClass())
        return withBool(_i != 0);
    return {};
}

} // namespace core
