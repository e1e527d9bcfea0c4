// The body-text protocols' out-of-line destructors and defaults.
#include "ObjectUnarchiverProtocol.h"
#include "PropertyCarrierProtocol.h"
#include "PropertyObserver.h"

namespace tessaline {

PropertyCarrierProtocol::~PropertyCarrierProtocol() = default;

ObjectUnarchiverProtocol::~ObjectUnarchiverProtocol() = default;

PropertyObserver::~PropertyObserver() = default;

bool PropertyObserver::propertyCarrierDidChange(PropertyCarrier *)
{
    return false;
}

} // namespace tessaline
