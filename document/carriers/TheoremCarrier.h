#pragma once

#include <formula/TessalineExport.h>

#include <document/bodytext/PropertyCarrier.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>

namespace tessaline {

class Theorem;

// A theorem of a body text: a key word (Theorem, Lemma ...), an optional addition in
// parentheses and the statement, over at least three blank-separated words. Woken, the carrier
// sits under "QYTheoremAttributeName" over the stretch and marks head and statement for their
// fonts; the two characters after the key word (the label and a blank) exist only while woken.
// The carrier owns its Theorem; one made from an element without "propertyId" has none and
// refuses to wake, so the element's contents stay plain text. One whose element names a key it
// could not look up (a body outside any editing context) wakes without Theorem and writes that
// key back.
class TESSALINE_EXPORT TheoremCarrier : public PropertyCarrier, public FontAttributesProtocol
{
    CORE_OBJECT(TheoremCarrier)
public:
    TheoremCarrier();
    ~TheoremCarrier() override;

    QString propertyTag() const override { return QStringLiteral("theorem"); }
    QString attributeName() const override;
    // A new Theorem in the body's context, added to its "properties"; none for a body outside
    // any editing context.
    void initWithBody(const core::Ref<Body> &body) override;
    // The Theorem of "propertyId" (the unarchiver's, or this body's or nobody's of that key; a
    // new one when none is found or another body holds it).
    void initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                          const core::Ref<core::Dictionary> &attributes,
                                          ObjectUnarchiverProtocol *unarchiver) override;
    // Never asks the text view.
    bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                    core::MutableAttributedString &string,
                                                    ui::TextView *textView,
                                                    qsizetype *length) override;
    // The element without the label characters.
    void shutdownInRangeAttributedStringLengthPrimaryKey(core::Range range,
                                                         core::MutableAttributedString &string,
                                                         qsizetype *length,
                                                         const core::Id &primaryKey) override;
    // Deletes the Theorems of the range's carriers from the owning body and leaves the text
    // without label characters.
    bool removeInRangeAttributedStringTextView(core::Range range,
                                               core::MutableAttributedString &string,
                                               ui::TextView *textView) override;
    core::Ref<keelstone::FBObject> property() override;
    [[nodiscard]] const core::Ref<Theorem> &theorem() const { return _theorem; }

    // The environment the generator names for the key word, the addition as its option; a
    // stretch of fewer than three words is its plain text.
    QString
    replacementForAttributedStringLatexGenerator(const core::Ref<core::AttributedString> &run,
                                                 LaTeXGeneratorProtocol &generator) override;
    QString
    replacementForAttributedStringHtmlGenerator(const core::Ref<core::AttributedString> &run,
                                                HTMLGeneratorProtocol &generator) override;

    // Head "Times-Bold", statement "Times-Italic", both one point above the base size.
    void setFontAttributesAttributeSize(const core::Ref<core::MutableDictionary> &font,
                                        const QString &attribute, double size) override;
    // Fonts of key, addition and statement (the system's own drawing does not use them).
    [[nodiscard]] core::Ref<core::Dictionary> keyFontAttributes() const;
    [[nodiscard]] core::Ref<core::Dictionary> additionFontAttributes() const;
    [[nodiscard]] core::Ref<core::Dictionary> textFontAttributes() const;

private:
    core::Ref<Theorem> _theorem;
    core::Id _elementKey;
};

} // namespace tessaline
