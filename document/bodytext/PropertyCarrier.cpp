/*
 * Links a carrier to its observer and to its stored object: a change is passed on to the observer
 * if one is set, and writing back looks up the key here, so that a subclass only has to supply the
 * form that takes the key.
 */
#include "PropertyCarrier.h"

#include "PropertyObserver.h"

#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(PropertyCarrier, ui::TextAttachment, "PropertyCarrier")
{
    c.method("notifyObserver", &PropertyCarrier::notifyObserver);
}

PropertyCarrier::PropertyCarrier() = default;
PropertyCarrier::~PropertyCarrier() = default;

void PropertyCarrier::notifyObserver()
{
    if (_propertyObserver)
        _propertyObserver->propertyCarrierDidChange(this);
}

void PropertyCarrier::shutdownInRangeAttributedStringLength(core::Range range,
                                                            core::MutableAttributedString &string,
                                                            qsizetype *length)
{
    // With no stored object, as for emphases, a nil key goes on.
    const core::Ref<keelstone::FBObject> stored = property();
    shutdownInRangeAttributedStringLengthPrimaryKey(
        range, string, length,
        stored ? stored->valueForKey(QStringLiteral("propertyId")) : core::Id());
}

} // namespace tessaline
