#pragma once

#include <formula/TessalineExport.h>

namespace tessaline {

class PropertyCarrier;

// What a carrier tells the object that shows its text (the section editor) when its
// properties changed. A carrier holds its observer without owning it: an observer that goes
// away first hands each of its carriers nil (setPropertyObserver).
class TESSALINE_EXPORT PropertyObserver
{
public:
    virtual ~PropertyObserver();
    // Answers NO when the observer does not handle the notice (the default).
    virtual bool propertyCarrierDidChange(PropertyCarrier *carrier);
};

} // namespace tessaline
