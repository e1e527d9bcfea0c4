#include "FBValue.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Value.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBValue, FBEntityOperation, "FBValue") {}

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
    auto result = performOnObject(object, arguments, false, QStringLiteral("Value %1").arg(name()));
    if (!result || result->isVoid())
        return {};
    return boxedScalar(*result);
}

} // namespace keelstone
