/*
 * Ties one attachment character in the text to a stored Figure and to the float settings kept in
 * its element. A carrier starts from a new file, from the attributes of a read element or from a
 * predecessor it replaces; waking places it on the character, and shutting down writes the element
 * back from its fields. The file is held by both the attachment and the Figure, so changes go
 * through setFileWrapper(), which updates the two together.
 */
#include "FigureCarrier.h"

#include "CarrierSupport_p.h"

#include <document/model/Body.h>
#include <document/model/Figure.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

namespace tessaline {

CORE_DEFINE_CLASS(FigureCarrier, PropertyCarrier, "FigureCarrier") {}

FigureCarrier::FigureCarrier() = default;
FigureCarrier::~FigureCarrier() = default;

QString FigureCarrier::attributeName() const
{
    return QYFigureAttributeName;
}

void FigureCarrier::initWithBody(const core::Ref<Body> &body)
{
    initWithBodyFileWrapper(body, nullptr);
}

void FigureCarrier::initWithBodyFileWrapper(const core::Ref<Body> &body,
                                            const core::Ref<ui::FileWrapper> &fileWrapper)
{
    // The base setter is called directly because the Figure is only created on the next line and
    // gets the file separately.
    TextAttachment::setFileWrapper(fileWrapper);
    _figure = core::cast<Figure>(newPropertyOfBody(body.get(), QStringLiteral("Figure")));
    if (_figure)
        _figure->setFileWrapper(fileWrapper);
}

void FigureCarrier::initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                                     const core::Ref<core::Dictionary> &attributes,
                                                     ObjectUnarchiverProtocol *unarchiver)
{
    // Without attributes the carrier keeps its defaults and has neither Figure nor key.
    if (!attributes)
        return;
    _figure = core::cast<Figure>(
        propertyForElement(body.get(), *attributes, unarchiver, QStringLiteral("Figure")));
    // Either the Figure supplies the file, or the key is remembered so that shutting down can
    // still write the reference.
    if (_figure)
        TextAttachment::setFileWrapper(_figure->fileWrapper());
    else
        _elementKey = attributes->objectForKey(QStringLiteral("propertyId"));
    // Keeps a missing attribute (nullopt) apart from one that is present but empty, the difference
    // optionsText() depends on.
    const auto text = [&](const char *key) -> std::optional<QString> {
        const core::Id value = attributes->objectForKey(QString::fromLatin1(key));
        return value ? std::optional<QString>(core::textOf(value)) : std::nullopt;
    };
    _placementOptions = text("placementOptions");
    _figureOptions = text("figureOptions");
    _captionWidth = text("captionWidth");
    _captionPosition = core::String(text("captionPosition").value_or(QString())).intValue();
    _figureBoxed = core::String(text("figureBoxed").value_or(QString())).intValue();
}

// The order matters. The predecessor gives up its Figure before its options are copied, so the
// copy leaves this carrier's Figure alone; the new file comes last, when there is a Figure to pass
// it to.
void FigureCarrier::extractAttributesFromPredecessorFileWrapper(
    FigureCarrier &predecessor, const core::Ref<ui::FileWrapper> &fileWrapper)
{
    _figure = predecessor._figure;
    predecessor._figure = nullptr;
    predecessor.populateAttributesToClone(*this);
    setFileWrapper(fileWrapper);
}

// The clone refers to the same Figure, not to a copy of it. Without a Figure here the clone keeps
// its own, and the file is left for the caller to set.
void FigureCarrier::populateAttributesToClone(FigureCarrier &clone) const
{
    if (_figure)
        clone._figure = _figure;
    clone._placementOptions = _placementOptions;
    clone._figureOptions = _figureOptions;
    clone._captionPosition = _captionPosition;
    clone._captionWidth = _captionWidth;
    clone._figureBoxed = _figureBoxed;
}

void FigureCarrier::setFileWrapper(const core::Ref<ui::FileWrapper> &fileWrapper)
{
    // The qualified name is needed: a plain call would come back to this method without end.
    TextAttachment::setFileWrapper(fileWrapper);
    if (_figure)
        _figure->setFileWrapper(fileWrapper);
}

// The text view is not asked, and waking always reports success.
bool FigureCarrier::awakeInRangeAttributedStringTextViewLength(
    core::Range range, core::MutableAttributedString &string, ui::TextView *, qsizetype *length)
{
    wakeAttachmentCharacter(this, QYFigureAttributeName, range, string, true, false, length);
    return true;
}

// Each option brings its leading blank, so the text can follow the element name or the key
// directly. The two numbers have no unset state and are always written: with only placement "h"
// set and the rest at defaults the result is " placementOptions=h captionPosition=0
// figureBoxed=0".
QString FigureCarrier::optionsText() const
{
    QString text;
    if (_placementOptions)
        text += QStringLiteral(" placementOptions=") + *_placementOptions;
    if (_figureOptions)
        text += QStringLiteral(" figureOptions=") + *_figureOptions;
    text += QStringLiteral(" captionPosition=%1").arg(_captionPosition);
    if (_captionWidth)
        text += QStringLiteral(" captionWidth=") + *_captionWidth;
    text += QStringLiteral(" figureBoxed=%1").arg(_figureBoxed);
    return text;
}

void FigureCarrier::shutdownInRangeAttributedStringLengthPrimaryKey(
    core::Range range, core::MutableAttributedString &string, qsizetype *length,
    const core::Id &givenKey)
{
    // A key given by the caller wins over the one remembered from reading; with neither, the
    // element is written without propertyId.
    const core::Id primaryKey = givenKey ? givenKey : _elementKey;
    const QString key =
        primaryKey ? QStringLiteral(" propertyId=") + core::textOf(primaryKey) : QString();
    const QString text =
        QStringLiteral("<figure") + key + optionsText() + QStringLiteral("></figure>");
    string.replaceCharactersInRange(range, text);
    if (length)
        *length = text.size();
}

core::Ref<keelstone::FBObject> FigureCarrier::property()
{
    return _figure;
}

QString FigureCarrier::replacementForAttributedStringLatexGenerator(
    const core::Ref<core::AttributedString> &, LaTeXGeneratorProtocol &)
{
    return {};
}

QString FigureCarrier::replacementForAttributedStringHtmlGenerator(
    const core::Ref<core::AttributedString> &, HTMLGeneratorProtocol &)
{
    return {};
}

} // namespace tessaline
