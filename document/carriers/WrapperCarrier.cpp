/*
 * Ties a file attached to a body text to its stored Wrapper and to the attachment that displays
 * it. The file is held in two places, the TextAttachment base and the Wrapper, and the
 * initialisers and setFileWrapper bring them in line. Waking hands the attachment character to a
 * shared helper, and shutdown replaces it with an element that carries only the object's key.
 */
#include "WrapperCarrier.h"

#include "CarrierSupport_p.h"

#include <document/model/Body.h>
#include <document/model/Wrapper.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/ui/files/FileWrapper.h>

namespace tessaline {

CORE_DEFINE_CLASS(WrapperCarrier, PropertyCarrier, "WrapperCarrier") {}

WrapperCarrier::WrapperCarrier() = default;
WrapperCarrier::~WrapperCarrier() = default;

QString WrapperCarrier::attributeName() const
{
    return QYWrapperAttributeName;
}

void WrapperCarrier::initWithBody(const core::Ref<Body> &body)
{
    // Starts without a file; setFileWrapper can supply one later to both attachment and Wrapper.
    initWithBodyFileWrapper(body, nullptr);
}

void WrapperCarrier::initWithBodyFileWrapper(const core::Ref<Body> &body,
                                             const core::Ref<ui::FileWrapper> &fileWrapper)
{
    // The attachment gets the file first and regardless of the Wrapper, so it can be shown even
    // when the body yields no stored object.
    TextAttachment::setFileWrapper(fileWrapper);
    _wrapper = core::cast<Wrapper>(newPropertyOfBody(body.get(), QStringLiteral("Wrapper")));
    if (_wrapper)
        _wrapper->setFileWrapper(fileWrapper);
}

void WrapperCarrier::initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                                      const core::Ref<core::Dictionary> &attributes,
                                                      ObjectUnarchiverProtocol *unarchiver)
{
    if (!attributes)
        return;
    _wrapper = core::cast<Wrapper>(
        propertyForElement(body.get(), *attributes, unarchiver, QStringLiteral("Wrapper")));
    // Here the file flows from the stored object to the attachment. The qualified call avoids this
    // class's setFileWrapper, which would write the file straight back into the Wrapper.
    if (_wrapper)
        TextAttachment::setFileWrapper(_wrapper->fileWrapper());
    else
        _elementKey = attributes->objectForKey(QStringLiteral("propertyId"));
}

bool WrapperCarrier::hasRichScreenPresentation() const
{
    return _wrapper && _wrapper->hasRichScreenPresentation();
}

void WrapperCarrier::setFileWrapper(const core::Ref<ui::FileWrapper> &fileWrapper)
{
    // The qualification is essential: unqualified, the call would recurse into this method.
    TextAttachment::setFileWrapper(fileWrapper);
    if (_wrapper)
        _wrapper->setFileWrapper(fileWrapper);
}

bool WrapperCarrier::awakeInRangeAttributedStringTextViewLength(
    core::Range range, core::MutableAttributedString &string, ui::TextView *, qsizetype *length)
{
    // Unlike a theorem, a wrapper wakes even with neither stored object nor key; it then has no
    // rich presentation.
    wakeAttachmentCharacter(this, QYWrapperAttributeName, range, string,
                            hasRichScreenPresentation(), true, length);
    return true;
}

void WrapperCarrier::shutdownInRangeAttributedStringLengthPrimaryKey(
    core::Range range, core::MutableAttributedString &string, qsizetype *length,
    const core::Id &givenKey)
{
    // A given key wins over the one kept from the element. With key 7 the range becomes "<wrapper
    // propertyId=7></wrapper>", 32 characters; with no key at all the attribute is dropped,
    // leaving 19.
    const core::Id primaryKey = givenKey ? givenKey : _elementKey;
    const QString text =
        (primaryKey ? QStringLiteral("<wrapper propertyId=%1>").arg(core::textOf(primaryKey))
                    : QStringLiteral("<wrapper>")) +
        QStringLiteral("</wrapper>");
    string.replaceCharactersInRange(range, text);
    if (length)
        *length = text.size();
}

core::Ref<keelstone::FBObject> WrapperCarrier::property()
{
    return _wrapper;
}

QString WrapperCarrier::replacementForAttributedStringLatexGenerator(
    const core::Ref<core::AttributedString> &, LaTeXGeneratorProtocol &)
{
    return QStringLiteral("");
}

QString WrapperCarrier::replacementForAttributedStringHtmlGenerator(
    const core::Ref<core::AttributedString> &, HTMLGeneratorProtocol &)
{
    // Empty as for LaTeX: an attached file adds nothing to the page.
    return {};
}

} // namespace tessaline
