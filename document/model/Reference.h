#pragma once

#include <formula/TessalineExport.h>

#include "Link.h"

namespace tessaline {

// A link that points at a target (entity "Reference"), which holds it in its "references": a
// section, a bibliography entry, a property (formula, figure, theorem, attached file) or a
// folder file. Woken, it shows the text its target makes for it, with the attributes of the
// text around it; its label (the number in "Eq. 1") is its target's.
class TESSALINE_EXPORT Reference : public Link
{
    CORE_OBJECT(Reference)
public:
    Reference();
    ~Reference() override;

    // The first of "backTo_Section_references", "backTo_Bibliography_references",
    // "backTo_Property_references", "backTo_FolderFile_references" that is set; nil when none.
    [[nodiscard]] core::Ref<keelstone::FBObject> target() override;
    // Replaces the range by the target's link text ("<target not found>" without target),
    // with the attributes of the character at the range's start (of the one before it at the
    // end of the text, none in an empty text), and takes it as the link's text. YES.
    bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                    core::MutableAttributedString &string,
                                                    ui::TextView *textView,
                                                    qsizetype *length) override;
    // The target fills it.
    void fillLabelInRangeAttributedStringCountCenterLength(core::Range range,
                                                           core::MutableAttributedString &string,
                                                           CountCenter *countCenter,
                                                           qsizetype *length) override;
    // Red for a citation of a bibliography entry, else blue.
    [[nodiscard]] core::Ref<ui::Color> color() override;

    // LaTeX: a citation (the command for the form, the note's options, the key, which the
    // generator is told), the "latex_sectionLabel" setting filled for a section, the
    // property's own reference text; the generator is told the target's printable root.
    // Anything else: "<unsupported link>" escaped for LaTeX.
    [[nodiscard]] QString replacementWithLatexGenerator(LaTeXGeneratorProtocol &generator) override;
    // HTML: an anchor element to a section ("index.html" for a document, else "section" +
    // key) or to a figure ("figure" + "attachmentId"), around the target's text escaped for
    // HTML; any other target its link text escaped, without anchor; "" without target.
    [[nodiscard]] QString replacementWithHTMLGenerator(HTMLGeneratorProtocol &generator) override;
};

} // namespace tessaline
