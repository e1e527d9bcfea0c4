#pragma once

#include <formula/TessalineExport.h>

#include "PropertyCarrierProtocol.h"

#include <platform/ui/text/TextAttachment.h>

namespace tessaline {

class PropertyObserver;

// The base of the body-text carriers: a text attachment (formulas, figures and attached files
// stand as attachment characters; theorems, emphases and lists sit as attribute values over
// their text) with the observer told of its changes. The attributed string owns its carriers.
// Each carrier class is registered under its name with a factory: the reader makes carriers by
// the class names of its fixed order and passes over a name no class answers.
class TESSALINE_EXPORT PropertyCarrier : public ui::TextAttachment, public PropertyCarrierProtocol
{
    CORE_OBJECT(PropertyCarrier)
public:
    PropertyCarrier();
    ~PropertyCarrier() override;

    // Held, not owned; nil for none.
    void setPropertyObserver(PropertyObserver *observer) { _propertyObserver = observer; }
    [[nodiscard]] PropertyObserver *propertyObserver() const { return _propertyObserver; }
    // Tells the observer propertyCarrierDidChange with this carrier; nothing without one.
    void notifyObserver();

    // Hands the stored object's "propertyId" (nil without one) to the form with the key.
    void shutdownInRangeAttributedStringLength(core::Range range,
                                               core::MutableAttributedString &string,
                                               qsizetype *length) override;

protected:
    PropertyObserver *_propertyObserver = nullptr; // not owned: the observer clears it
};

} // namespace tessaline
