// The protocols' out-of-line destructors and defaults.
#include "LinkTargetProtocol.h"
#include "PresentableRootObjectProtocol.h"

namespace tessaline {

PresentableRootObjectProtocol::~PresentableRootObjectProtocol() = default;

LinkTargetProtocol::~LinkTargetProtocol() = default;

// The default for targets without label: the text stays untouched, and the range's own length is
// reported so that the caller still gets a valid length.
void LinkTargetProtocol::fillLabelInRangeAttributedStringCountCenterLength(
    core::Range range, core::MutableAttributedString &, CountCenter *, qsizetype *length)
{
    if (length)
        *length = range.length;
}

} // namespace tessaline
