/*
 * Marks a stretch of text as emphasised through an attribute laid over it, with one integer, the
 * kind, as the carrier's own state. Waking reads the kind from the element and sets the carrier
 * over the range; writing back puts tags with that kind around the text, so the next reading
 * restores it. In between, the kind selects the font and the LaTeX form, while the HTML form is
 * the same for all kinds. No stored object takes part, so the body, unarchiver and key handed in
 * are ignored.
 */
#include "EmphasisCarrier.h"

#include "CarrierSupport_p.h"

#include <document/text/TextAttributeNames.h>

#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/text/TextView.h>

#include <algorithm>
#include <climits>

namespace tessaline {

CORE_DEFINE_CLASS(EmphasisCarrier, PropertyCarrier, "EmphasisCarrier")
{
    c.method("kind", [](EmphasisCarrier &e) { return e.kind(); });
    c.method("isLatexEmphasis", [](EmphasisCarrier &e) { return e.isLatexEmphasis(); });
}

EmphasisCarrier::EmphasisCarrier() = default;
EmphasisCarrier::~EmphasisCarrier() = default;

core::Ref<keelstone::FBObject> EmphasisCarrier::property()
{
    return {};
}

QString EmphasisCarrier::attributeName() const
{
    return QYEmphasisAttributeName;
}

void EmphasisCarrier::initWithBody(const core::Ref<Body> &)
{
    _kind = 0;
}

void EmphasisCarrier::initWithBodyAttributesUnarchiver(
    const core::Ref<Body> &, const core::Ref<core::Dictionary> &attributes,
    ObjectUnarchiverProtocol *)
{
    // Missing attributes, a missing "kind" or one without a leading number all give kind 0, the
    // same as a new emphasis.
    const long long kind =
        attributes ? leadingNumberOf(attributes->objectForKey(QStringLiteral("kind"))) : 0;
    // Clamped before narrowing, so that a huge number keeps its sign: 3000000000 becomes
    // 2147483647 instead of wrapping to a negative kind.
    _kind = int(std::clamp<long long>(kind, INT_MIN, INT_MAX));
}

bool EmphasisCarrier::awakeInRangeAttributedStringTextViewLength(
    core::Range range, core::MutableAttributedString &string, ui::TextView *textView,
    qsizetype *length)
{
    // The replacement is nil because only attributes change and the characters stay; asking comes
    // first, so a refusal leaves the string untouched.
    if (!textViewAllowsChange(textView, range, nullptr))
        return false;
    string.beginEditing();
    string.addAttribute(QYEmphasisAttributeName, core::Id(this), range);
    fixFontAttributesInRange(string, range);
    string.endEditing();
    // Told after endEditing, so the view hears of the change once attributes and fonts are both in
    // place.
    if (textView)
        textView->didChangeText();
    if (length)
        *length = range.length;
    return true;
}

void EmphasisCarrier::shutdownInRangeAttributedStringLengthPrimaryKey(
    core::Range range, core::MutableAttributedString &string, qsizetype *length, const core::Id &)
{
    // The tags copy the attributes of the neighbouring characters, this carrier's among them, so
    // the attribute's run afterwards covers the tags too. The length counts them, which lets a
    // caller continue behind the closing tag.
    const qsizetype tagged = insertTagsAroundRange(
        string, range, core::format(QStringLiteral("<%@ kind=%d>"), propertyTag(), _kind),
        core::format(QStringLiteral("</%@>"), propertyTag()));
    if (length)
        *length = tagged;
}

bool EmphasisCarrier::removeInRangeAttributedStringTextView(core::Range range,
                                                            core::MutableAttributedString &string,
                                                            ui::TextView *textView)
{
    if (!textViewAllowsChange(textView, range, nullptr))
        return false;
    string.beginEditing();
    string.removeAttribute(QYEmphasisAttributeName, range);
    string.endEditing();
    if (textView)
        textView->didChangeText();
    return true;
}

QString EmphasisCarrier::replacementForAttributedStringLatexGenerator(
    const core::Ref<core::AttributedString> &run, LaTeXGeneratorProtocol &)
{
    switch (_kind) {
    case 0:
    case 1:
        return core::format(QStringLiteral("\\emph{%@}"), run->string());
    case 2:
        return run->string();
    }
    // A kind outside 0 to 2 puts nothing into the LaTeX output, not even the run's text.
    return QStringLiteral("");
}

QString EmphasisCarrier::replacementForAttributedStringHtmlGenerator(
    const core::Ref<core::AttributedString> &run, HTMLGeneratorProtocol &)
{
    return core::format(QStringLiteral("<em>%@</em>"), run->string());
}

void EmphasisCarrier::setFontAttributesAttributeSize(const core::Ref<core::MutableDictionary> &font,
                                                     const QString &, double size)
{
    // Kinds 0 and 1 come out one point larger than the given size, so 12 becomes 13, while kind 2
    // keeps 12 and adds a dark green colour. For another kind the dictionary is left as it came.
    switch (_kind) {
    case 0:
        font->setObjectForKey(core::str(QStringLiteral("Times-BoldItalic")), QYFontAttributeName);
        font->setObjectForKey(core::Number::withDouble(size + 1.0), QYFontAttributeSize);
        return;
    case 1:
        font->setObjectForKey(core::str(QStringLiteral("Times-Bold")), QYFontAttributeName);
        font->setObjectForKey(core::Number::withDouble(size + 1.0), QYFontAttributeSize);
        return;
    case 2:
        font->setObjectForKey(core::str(QStringLiteral("Courier")), QYFontAttributeName);
        font->setObjectForKey(core::Number::withDouble(size), QYFontAttributeSize);
        font->setObjectForKey(
            ui::Color::colorWithDeviceRedGreenBlueAlpha(0.0, 0.290196, 0.0235294, 1.0),
            QYFontAttributeForegroundColor);
        return;
    }
}

} // namespace tessaline
