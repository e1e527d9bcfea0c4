#pragma once

// A carrier of the test element "mark" for the tests of the body-text machinery: its class
// "MarkCarrier" is registered, but no wake-up order names it, so tests wake it by class. Woken,
// it sits under MarkAttributeName over its contents (refusing when its element has "refuse=1");
// shut down it writes "<mark key=KEY>contents</mark>" ("<mark>" without key) back.
#include <document/bodytext/PropertyCarrier.h>

#include <platform/core/values/Dictionary.h>

namespace documenttesting {

inline const QString MarkAttributeName = QStringLiteral("QYTestMarkAttributeName");

class MarkCarrier : public tessaline::PropertyCarrier
{
    CORE_OBJECT(MarkCarrier)
public:
    QString propertyTag() const override { return QStringLiteral("mark"); }
    QString attributeName() const override { return MarkAttributeName; }
    void initWithBody(const core::Ref<tessaline::Body> &body) override;
    void initWithBodyAttributesUnarchiver(const core::Ref<tessaline::Body> &body,
                                          const core::Ref<core::Dictionary> &attributes,
                                          tessaline::ObjectUnarchiverProtocol *unarchiver) override;
    bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                    core::MutableAttributedString &string,
                                                    ui::TextView *textView,
                                                    qsizetype *length) override;
    void shutdownInRangeAttributedStringLength(core::Range range,
                                               core::MutableAttributedString &string,
                                               qsizetype *length) override;
    void shutdownInRangeAttributedStringLengthPrimaryKey(core::Range range,
                                                         core::MutableAttributedString &string,
                                                         qsizetype *length,
                                                         const core::Id &primaryKey) override;
    bool removeInRangeAttributedStringTextView(core::Range range,
                                               core::MutableAttributedString &string,
                                               ui::TextView *textView) override;
    core::Ref<keelstone::FBObject> property() override { return {}; }
    QString
    replacementForAttributedStringLatexGenerator(const core::Ref<core::AttributedString> &run,
                                                 tessaline::LaTeXGeneratorProtocol &) override;
    QString
    replacementForAttributedStringHtmlGenerator(const core::Ref<core::AttributedString> &run,
                                                tessaline::HTMLGeneratorProtocol &) override;

    // What the carrier was made with.
    [[nodiscard]] const core::Ref<tessaline::Body> &body() const { return _body; }
    [[nodiscard]] const core::Ref<core::Dictionary> &attributes() const { return _attributes; }

private:
    core::Ref<tessaline::Body> _body;
    core::Ref<core::Dictionary> _attributes = core::Dictionary::with({});
};

} // namespace documenttesting
