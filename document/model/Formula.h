#pragma once

#include <formula/TessalineExport.h>

#include "Property.h"

namespace tessaline {

// A formula of a body text (entity "Formula"): no column of its own; its MathML and its
// numbering flag live in the formula element of the text. Numbered by the count centre in one
// sequence per document.
class TESSALINE_EXPORT Formula : public Property
{
    CORE_OBJECT(Formula)
public:
    Formula();
    ~Formula() override;

    // "Eq.  ": its last blank is the label placeholder, the formula its owner, also as label
    // space.
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) override;
    // The count centre's label of the formula, "???" without centre.
    void fillLabelInRangeAttributedStringCountCenterLength(core::Range range,
                                                           core::MutableAttributedString &string,
                                                           CountCenter *countCenter,
                                                           qsizetype *length) override;
    // The setting "latex_formulaLabel" filled with "formula" + "propertyId".
    [[nodiscard]] core::Ref<core::String> latexLinkRepresentation() override;
};

} // namespace tessaline
