#pragma once

#include <formula/TessalineExport.h>

#include <persistence/objects/FBObject.h>
#include <platform/core/values/Geometry.h>

namespace ui {
class Color;
class TextView;
} // namespace ui

namespace tessaline {

class CountCenter;
class HTMLGeneratorProtocol;
class LaTeXGeneratorProtocol;

// A link of a body text (entity "Link", the root of "Reference" and "Footnote"): "string", the
// note the user had marked (for a citation, "&" separates a text before it from one after it),
// and "sortIndex"; the body whose text holds it is "backTo_Body_links". In a woken text the
// link is the value of "QYLinkAttributeName" over the characters that show it; in the stored
// text it is one "link" element with its key and its citation form, which lives only there and
// in memory (no column). A plain link shows nothing of its own.
class TESSALINE_EXPORT Link : public keelstone::FBObject
{
    CORE_OBJECT(Link)
public:
    Link();
    ~Link() override;

    // The object the link points at; nil for a plain link.
    [[nodiscard]] virtual core::Ref<keelstone::FBObject> target();
    // Whether the target is a bibliography entry.
    [[nodiscard]] bool isBibliographyLink();

    // The citation form: 0 puts the authors before the bracket. setAttributes takes it from
    // an element's "form" (0 when absent; text that is no number reads as 0).
    void setAttributes(const core::Ref<core::Dictionary> &attributes);
    void setForm(unsigned form) { _form = form; }
    [[nodiscard]] unsigned form() const { return _form; }

    // Replaces the range by the link's element, "<link linkId=KEY form=FORM></link>", with the
    // link's "linkId" or the key given, and stores its length (when given).
    void shutdownInRangeAttributedStringLength(core::Range range,
                                               core::MutableAttributedString &string,
                                               qsizetype *length);
    void shutdownInRangeAttributedStringLengthPrimaryKey(core::Range range,
                                                         core::MutableAttributedString &string,
                                                         qsizetype *length,
                                                         const core::Id &primaryKey);
    // The link over the contents of its element, when woken: a plain link leaves them as they
    // are and answers NO; a reference shows its target's text in their place and stores that
    // text's length (when given); a footnote puts its mark in front of them (see Footnote).
    virtual bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                            core::MutableAttributedString &string,
                                                            ui::TextView *textView,
                                                            qsizetype *length);
    // Takes the range (within the text) as the link's text: the mark of a link being made goes
    // and "QYLinkAttributeName" holds the link.
    virtual void addAttributesInRangeAttributedString(core::Range range,
                                                      core::MutableAttributedString &string);
    // Turns the link's characters in the range back into plain text: the link leaves the
    // "links" of the body at the range's start (both sides) and the range loses the link, its
    // colour and its label attributes, in one editing bracket of the text; the characters
    // stay. With a text view (the text is then its storage) the view is asked first, as for
    // an attribute change, and a refusal answers NO and changes nothing; after the change the
    // view is told didChangeText.
    bool removeInRangeAttributedStringTextView(core::Range range,
                                               core::MutableAttributedString &string,
                                               ui::TextView *textView);
    // Fills a label placeholder the link's text holds; a link without label leaves the text
    // and reports the range's length.
    virtual void
    fillLabelInRangeAttributedStringCountCenterLength(core::Range range,
                                                      core::MutableAttributedString &string,
                                                      CountCenter *countCenter, qsizetype *length);

    // Blue.
    [[nodiscard]] virtual core::Ref<ui::Color> color();
    // The colour of the link's text into a font description ("QYFontAttributeForegroundColor").
    virtual void
    setFontAttributesAttributeSize(const core::Ref<core::MutableDictionary> &fontAttributes,
                                   const QString &attribute, double size);
    // The target's link text, "<target not found>" without attributes when there is none.
    [[nodiscard]] core::Ref<core::AttributedString> attributedRepresentation();
    // The typing attributes at the index: at the end of the text or of the link's range the
    // given ones without the link and its colour, with the plain-text attributes, so that
    // typing there does not lengthen the link; elsewhere the given ones.
    [[nodiscard]] core::Ref<core::Dictionary>
    typingAttributesAtIndexTextStorageRangeTypingAttributes(
        qsizetype index, const core::AttributedString &textStorage, core::Range range,
        const core::Ref<core::Dictionary> &typingAttributes);

    // What stands for the link in LaTeX and HTML output; a plain link names the operation and
    // its class: "<implement replacementWithLatexGenerator: for Link>".
    [[nodiscard]] virtual QString replacementWithLatexGenerator(LaTeXGeneratorProtocol &generator);
    [[nodiscard]] virtual QString replacementWithHTMLGenerator(HTMLGeneratorProtocol &generator);

protected:
    // Replaces the range by `attributedRepresentation`, which takes the attributes of the
    // character at the range's start (the one before it at the end of the text, none in an
    // empty text) but those of a formula, figure or file run, and carries the link; answers
    // the representation's range.
    core::Range showRepresentationInRangeAttributedString(core::Range range,
                                                          core::MutableAttributedString &string);

private:
    unsigned _form = 0;
};

} // namespace tessaline
