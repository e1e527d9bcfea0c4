#pragma once

#include <formula/TessalineExport.h>

#include <document/bodytext/PropertyCarrier.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>

namespace tessaline {

// A stretch of body text set apart: kind 0 emphasised, 1 bold, 2 raw LaTeX (written to LaTeX
// exactly as typed); any other kind is kept and shown plain. Its whole state is its kind; it has
// no stored object. Each emphasis is its own carrier, equal only to itself, so that two
// neighbouring emphases stay two runs and two elements.
class TESSALINE_EXPORT EmphasisCarrier : public PropertyCarrier, public FontAttributesProtocol
{
    CORE_OBJECT(EmphasisCarrier)
public:
    EmphasisCarrier();
    ~EmphasisCarrier() override;

    QString propertyTag() const override { return QStringLiteral("emphasis"); }
    QString attributeName() const override;
    // Kind 0; the body is not used.
    void initWithBody(const core::Ref<Body> &body) override;
    // The kind is the leading number of "kind", 0 without one.
    void initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                          const core::Ref<core::Dictionary> &attributes,
                                          ObjectUnarchiverProtocol *unarchiver) override;
    // Sets the attribute over the range and fixes its fonts, in one editing batch; NO when the
    // text view refuses the change.
    bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                    core::MutableAttributedString &string,
                                                    ui::TextView *textView,
                                                    qsizetype *length) override;
    // The key is not used.
    void shutdownInRangeAttributedStringLengthPrimaryKey(core::Range range,
                                                         core::MutableAttributedString &string,
                                                         qsizetype *length,
                                                         const core::Id &primaryKey) override;
    // Takes the attribute away; the next font fixing restores the plain fonts.
    bool removeInRangeAttributedStringTextView(core::Range range,
                                               core::MutableAttributedString &string,
                                               ui::TextView *textView) override;
    // nil: no stored object.
    core::Ref<keelstone::FBObject> property() override;

    [[nodiscard]] int kind() const { return _kind; }
    void setKind(int kind) { _kind = kind; }
    // YES for raw LaTeX (kind 2).
    [[nodiscard]] bool isLatexEmphasis() const { return _kind == 2; }

    // "\emph{...}" for kinds 0 and 1, the text itself for raw LaTeX, nothing for other kinds.
    QString
    replacementForAttributedStringLatexGenerator(const core::Ref<core::AttributedString> &run,
                                                 LaTeXGeneratorProtocol &generator) override;
    // "<em>...</em>" for every kind.
    QString
    replacementForAttributedStringHtmlGenerator(const core::Ref<core::AttributedString> &run,
                                                HTMLGeneratorProtocol &generator) override;

    // Kind 0 "Times-BoldItalic" and kind 1 "Times-Bold" one point above the base size; raw LaTeX
    // "Courier" at the base size in dark green; other kinds leave the font as it is.
    void setFontAttributesAttributeSize(const core::Ref<core::MutableDictionary> &font,
                                        const QString &attribute, double size) override;

private:
    int _kind = 0;
};

} // namespace tessaline
