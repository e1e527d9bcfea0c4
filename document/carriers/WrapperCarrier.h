#pragma once

#include <formula/TessalineExport.h>

#include <document/bodytext/PropertyCarrier.h>

namespace ui {
class FileWrapper;
}

namespace tessaline {

class Wrapper;

// A file attached to a body text: one attachment character showing the file's icon, or a
// movie presented in place, from its stored Wrapper.
class TESSALINE_EXPORT WrapperCarrier : public PropertyCarrier
{
    CORE_OBJECT(WrapperCarrier)
public:
    WrapperCarrier();
    ~WrapperCarrier() override;

    QString propertyTag() const override { return QStringLiteral("wrapper"); }
    QString attributeName() const override;
    void initWithBody(const core::Ref<Body> &body) override;
    // A new Wrapper holding the file; none for a body outside any editing context.
    void initWithBodyFileWrapper(const core::Ref<Body> &body,
                                 const core::Ref<ui::FileWrapper> &fileWrapper);
    void initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                          const core::Ref<core::Dictionary> &attributes,
                                          ObjectUnarchiverProtocol *unarchiver) override;
    bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                    core::MutableAttributedString &string,
                                                    ui::TextView *textView,
                                                    qsizetype *length) override;
    void shutdownInRangeAttributedStringLengthPrimaryKey(core::Range range,
                                                         core::MutableAttributedString &string,
                                                         qsizetype *length,
                                                         const core::Id &primaryKey) override;
    bool removeInRangeAttributedStringTextView(core::Range, core::MutableAttributedString &,
                                               ui::TextView *) override
    {
        return false;
    }
    core::Ref<keelstone::FBObject> property() override;
    [[nodiscard]] const core::Ref<Wrapper> &wrapper() const { return _wrapper; }
    [[nodiscard]] bool hasRichScreenPresentation() const;
    void setFileWrapper(const core::Ref<ui::FileWrapper> &fileWrapper);
    // An attached file leaves nothing in LaTeX output.
    QString replacementForAttributedStringLatexGenerator(const core::Ref<core::AttributedString> &,
                                                         LaTeXGeneratorProtocol &) override;
    QString replacementForAttributedStringHtmlGenerator(const core::Ref<core::AttributedString> &,
                                                        HTMLGeneratorProtocol &) override;

private:
    core::Ref<Wrapper> _wrapper;
    // The key of an element whose stored object could not be looked up (a body outside any
    // editing context): written back as it was.
    core::Id _elementKey;
};

} // namespace tessaline
