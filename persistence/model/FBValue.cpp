#include "FBValue.h"

#include "FixedArgumentCall_p.h"

#include <persistence/model/FBEntity.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Value.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBValue, core::Object, "FBValue") {}

FBValue::FBValue() : _argumentDic(core::make<core::MutableDictionary>()) {}

void FBValue::setArgumentAtIndex(const core::Id &argument, int index)
{
    core::Id key = core::Number::withInt(index);
    if (argument)
        _argumentDic->setObjectForKey(argument, key);
    else
        _argumentDic->removeObjectForKey(key);
}

core::Id FBValue::argumentAtIndex(int index) const
{
    return _argumentDic->objectForKey(core::Id(core::Number::withInt(index)));
}

namespace {

// The platform's boxed value holding the result's bytes under its type code, so that a
// BOOL result comes back as one byte of type "c", not as a number.
core::Id boxedScalar(const core::Argument &a)
{
    char type = a.type();
    QByteArray bytes;
    auto put = [&bytes](auto v) {
        bytes = QByteArray(reinterpret_cast<const char *>(&v), sizeof v);
    };
    switch (type) {
    case 'c':
        put(qint8(a.longLongValue()));
        break;
    case 'C':
        put(quint8(a.unsignedLongLongValue()));
        break;
    case 'B':
        put(quint8(a.boolValue()));
        break;
    case 's':
        put(qint16(a.longLongValue()));
        break;
    case 'S':
        put(quint16(a.unsignedLongLongValue()));
        break;
    case 'i':
        put(qint32(a.longLongValue()));
        break;
    case 'I':
        put(quint32(a.unsignedLongLongValue()));
        break;
    case 'q':
        put(qint64(a.longLongValue()));
        break;
    case 'Q':
        put(quint64(a.unsignedLongLongValue()));
        break;
    case 'f':
        put(float(a.doubleValue()));
        break;
    case 'd':
        put(a.doubleValue());
        break;
    default:
        return a.object(); // a selector: its name
    }
    return core::Value::valueWithBytesObjCType(bytes, QByteArray(1, type));
}

} // namespace

core::Id FBValue::determineValueOnObject(const core::Id &object,
                                         const core::Ref<core::Array> &arguments) const
{
    auto result = detail::performWithFixedArguments(object, _selector, *_argumentDic, arguments,
                                                    false, QStringLiteral("Value %1").arg(_name));
    if (!result || result->isVoid())
        return {};
    return boxedScalar(*result);
}

void FBValue::encodeWithCoder(core::Coder &coder) const
{
    detail::encodeCallFields(coder, _name, _selector, _entity, _argumentDic);
}

void FBValue::initWithCoder(core::Coder &coder)
{
    detail::decodeCallFields(coder, _name, _selector, _entity, _argumentDic);
}

} // namespace keelstone
