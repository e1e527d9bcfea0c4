#pragma once

#include <formula/TessalineExport.h>

#include "Property.h"

namespace tessaline {

// A theorem of a body text (entity "Theorem"): "key" holds the key word (Theorem, Lemma ...)
// that the carrier takes from the text at every wake; the addition lives only in the text.
// Numbered by the count centre within its key word; one without key word has the empty label.
class TESSALINE_EXPORT Theorem : public Property
{
    CORE_OBJECT(Theorem)
public:
    Theorem();
    ~Theorem() override;

    [[nodiscard]] QString key();
    void setKey(const QString &key);

    // The key word and two blanks; the last blank is the label placeholder, the link its owner
    // as label and label space.
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) override;
    // The count centre's label of the theorem, "???" without centre.
    void fillLabelInRangeAttributedStringCountCenterLength(core::Range range,
                                                           core::MutableAttributedString &string,
                                                           CountCenter *countCenter,
                                                           qsizetype *length) override;
    // "<key> \ref{theorem<propertyId>}".
    [[nodiscard]] core::Ref<core::String> latexLinkRepresentation() override;
};

} // namespace tessaline
