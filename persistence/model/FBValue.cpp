#include "FBValue.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/ScalarTypes.h>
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
    const core::ScalarType *scalar = core::scalarTypeForCode(a.type());
    if (!scalar)
        return a.object(); // a selector: its name
    QByteArray bytes(scalar->size, '\0');
    core::storeScalarAt(*scalar, a, bytes.data());
    return core::Value::valueWithBytesObjCType(bytes, QByteArray(1, scalar->code));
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
