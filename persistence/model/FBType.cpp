/*
 * Builds immutable rows of column type data: the factory hands its arguments on to the constructor
 * in unchanged order, and the description adds the type name.
 */
#include "FBType.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBType, core::Object, "FBType") {}

// Members are initialized in declaration order, precision before scale, though the parameters
// bring scale first; swapping these two neighbouring flags would still compile.
FBType::FBType(const QString &externalName, const QString &valueClass, int internalType,
               bool validQualifier, bool hasWidth, bool hasScale, bool hasPrecision)
    : _externalName(externalName), _valueClass(valueClass), _internalType(internalType),
      _validQualifier(validQualifier), _hasWidth(hasWidth), _hasPrecision(hasPrecision),
      _hasScale(hasScale)
{
}

core::Ref<FBType>
FBType::fbTypeExternalNameValueClassInternalTypeValidQualifierHasWidthHasScaleHasPrecision(
    const QString &externalName, const QString &valueClass, int internalType, bool validQualifier,
    bool hasWidth, bool hasScale, bool hasPrecision)
{
    return core::make<FBType>(externalName, valueClass, internalType, validQualifier, hasWidth,
                              hasScale, hasPrecision);
}

QString FBType::description() const
{
    return core::Object::description() + u' ' + _externalName;
}

} // namespace keelstone
