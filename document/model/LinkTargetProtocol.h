#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>

namespace core {
class AttributedString;
class MutableAttributedString;
} // namespace core
namespace keelstone {
class FBObject;
}

namespace tessaline {

class CountCenter;
class Link;

// What a link shows of its target, and where the target is presented.
class TESSALINE_EXPORT LinkTargetProtocol
{
public:
    virtual ~LinkTargetProtocol();
    // The plain text of a link to the target.
    [[nodiscard]] virtual QString linkRepresentationWithLink(Link *link) = 0;
    // The woken text of a link to the target, possibly holding a label placeholder (one blank
    // under "QYLabelAttributeName") that fillLabel later numbers.
    [[nodiscard]] virtual core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) = 0;
    // Replaces the label in the range by the target's label from the count centre (nil: no
    // centre) and stores the new length of that text in *length when given. A target without
    // label leaves the text and reports the range's length.
    virtual void
    fillLabelInRangeAttributedStringCountCenterLength(core::Range range,
                                                      core::MutableAttributedString &string,
                                                      CountCenter *countCenter, qsizetype *length);
    [[nodiscard]] virtual core::Ref<keelstone::FBObject> presentableRootObject() = 0;
    [[nodiscard]] virtual core::Ref<keelstone::FBObject> printableRootObject() = 0;
};

} // namespace tessaline
