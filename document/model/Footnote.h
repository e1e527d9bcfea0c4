#pragma once

#include <formula/TessalineExport.h>

#include "Link.h"
#include "LinkTargetProtocol.h"

namespace tessaline {

class Body;

// A link that carries its own text in its "body" (entity "Footnote"); it is its own target.
// In a woken text it is its mark "Fo" (which the application inserts when it makes a
// footnote); its stored element holds nothing, so waking puts the mark back, and storing the
// text writes the element again. It has no label. Its text is grey; HTML pages leave
// footnotes out.
class TESSALINE_EXPORT Footnote : public Link, public LinkTargetProtocol
{
    CORE_OBJECT(Footnote)
public:
    Footnote();
    ~Footnote() override;

    // The footnote's own text.
    [[nodiscard]] core::Ref<Body> body();
    // The footnote itself.
    [[nodiscard]] core::Ref<keelstone::FBObject> target() override;

    // Puts the mark in front of the element's contents, with the attributes of the character
    // there and the footnote over it, and stores the mark's length (when given); the contents
    // stay plain text, to be read again for elements. Answers NO: they are not replaced.
    bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                    core::MutableAttributedString &string,
                                                    ui::TextView *textView,
                                                    qsizetype *length) override;

    // "Fo".
    [[nodiscard]] QString linkRepresentationWithLink(Link *link) override;
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) override;
    // No label: the text stays.
    void fillLabelInRangeAttributedStringCountCenterLength(core::Range range,
                                                           core::MutableAttributedString &string,
                                                           CountCenter *countCenter,
                                                           qsizetype *length) override;
    // Those of the body whose text holds the footnote.
    [[nodiscard]] core::Ref<keelstone::FBObject> presentableRootObject() override;
    [[nodiscard]] core::Ref<keelstone::FBObject> printableRootObject() override;

    // Takes "QYLinkAttributeName" off the range.
    void removeAttributesInRangeAttributedString(core::Range range,
                                                 core::MutableAttributedString &string);
    // Grey.
    void setFontAttributesAttributeSize(const core::Ref<core::MutableDictionary> &fontAttributes,
                                        const QString &attribute, double size) override;
    // "\footnote{...}" with the LaTeX of the footnote's own text.
    [[nodiscard]] QString replacementWithLatexGenerator(LaTeXGeneratorProtocol &generator) override;
    // "".
    [[nodiscard]] QString replacementWithHTMLGenerator(HTMLGeneratorProtocol &generator) override;

private:
    [[nodiscard]] core::Ref<Body> holdingBody();
};

} // namespace tessaline
