#include "Argument.h"

#include "Exception.h"
#include "TypeCodes.h"
#include "platform/core/values/Number.h"
#include "platform/core/values/String.h"

namespace core {

bool isIntegerTypeCode(char t) noexcept
{
    switch (t) {
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'i':
    case 'I':
    case 'q':
    case 'Q':
    case 'B':
        return true;
    default:
        return false;
    }
}

bool isUnsignedTypeCode(char t) noexcept
{
    return t == 'C' || t == 'S' || t == 'I' || t == 'Q';
}

bool isFloatTypeCode(char t) noexcept
{
    return t == 'f' || t == 'd';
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

Id Argument::object() const
{
    switch (_type) {
    case '@':
        return _object;
    case 'v':
        return {};
    case ':':
        return str(_selector.string());
    case 'c':
    case 'B':
        // A BOOL-typed char of 0 or 1 boxes as a boolean number.
        if (_i == 0 || _i == 1)
            return Number::withBool(_i != 0);
        return Number::withInt(int(_i));
    case 'f':
    case 'd':
        return Number::withDouble(_d);
    case 'Q':
        return Number::withUnsignedLongLong(_u);
    case 'q':
        return Number::withLongLong(_i);
    default:
        if (isUnsignedTypeCode(_type))
            return Number::withLongLong((long long)_u);
        return Number::withInt(int(_i));
    }
}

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
        if (auto n = cast<Number>(_object))
            return n->unsignedLongLongValue();
        return (unsigned long long)longLongValue();
    }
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
    if (isUnsignedTypeCode(_type))
        return double(_u);
    return isScalar() ? double(_i) : 0.0;
}

Argument Argument::convertedTo(char type) const
{
    if (type == _type)
        return *this;
    switch (type) {
    case '@':
        return Argument(object());
    case 'v':
        return {};
    case ':':
        if (_type == '@')
            return Argument(Selector(textOf(_object)));
        return Argument(Selector());
    case 'f':
    case 'd':
        return ofType(type, doubleValue());
    case 'c':
    case 'B': {
        long long v;
        if (_type == '@' && !cast<Number>(_object))
            v = boolValue();
        else
            v = type == 'B' ? (long long)boolValue() : longLongValue();
        return ofType(type, v);
    }
    default:
        if (isUnsignedTypeCode(type))
            return ofType(type, unsignedLongLongValue());
        return ofType(type, longLongValue());
    }
}

QString Argument::description() const
{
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
    if (s.isNull())
        return Argument(Id());
    return Argument(Id(new String(s)));
}

} // namespace core
