/*
 * Turns a marked run of body text into an attribute and back. Waking lays the carrier itself as
 * the attribute's value over the run, shutting down writes tags around it, and the two generators
 * wrap the run's text for export. What the element said is kept in _attributes, which both the
 * wake and the shutdown read.
 */
#include "MarkCarrier.h"

#include <document/model/Body.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/String.h>

namespace documenttesting {

CORE_DEFINE_CLASS(MarkCarrier, tessaline::PropertyCarrier, "MarkCarrier") {}

void MarkCarrier::initWithBody(const core::Ref<tessaline::Body> &body)
{
    _body = body;
}

void MarkCarrier::initWithBodyAttributesUnarchiver(const core::Ref<tessaline::Body> &body,
                                                   const core::Ref<core::Dictionary> &attributes,
                                                   tessaline::ObjectUnarchiverProtocol *)
{
    _body = body;
    // A nil dictionary leaves the field's empty one in place, so the methods below can ask
    // _attributes without testing it.
    if (attributes)
        _attributes = attributes;
}

bool MarkCarrier::awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                             core::MutableAttributedString &string,
                                                             ui::TextView *, qsizetype *length)
{
    // Tested before anything is written, so a refused wake leaves both the string and the caller's
    // length as they were.
    if (core::textOf(_attributes->objectForKey(QStringLiteral("refuse"))) == QLatin1String("1"))
        return false;
    // An empty run gets no attribute, yet the wake still succeeds and reports length 0.
    if (range.length > 0)
        string.addAttribute(MarkAttributeName, core::Id(this), range);
    if (length)
        *length = range.length;
    return true;
}

void MarkCarrier::shutdownInRangeAttributedStringLength(core::Range range,
                                                        core::MutableAttributedString &string,
                                                        qsizetype *length)
{
    shutdownInRangeAttributedStringLengthPrimaryKey(
        range, string, length, _attributes->objectForKey(QStringLiteral("key")));
}

void MarkCarrier::shutdownInRangeAttributedStringLengthPrimaryKey(
    core::Range range, core::MutableAttributedString &string, qsizetype *length,
    const core::Id &primaryKey)
{
    // The key passed in decides the tag; the one in _attributes is not looked at here.
    const QString open = primaryKey ? QStringLiteral("<mark key=%1>").arg(core::textOf(primaryKey))
                                    : QStringLiteral("<mark>");
    const QString close = QStringLiteral("</mark>");
    // The closing tag goes in first because that leaves range.location valid. For location 4 and
    // length 3 it is inserted at 7, then the opening tag at 4; the other way round, 7 would no
    // longer be the end.
    string.replaceCharactersInRange(core::Range(range.max(), 0), close);
    string.replaceCharactersInRange(core::Range(range.location, 0), open);
    // The length covers the tags too: key 5 around three characters gives 12 + 3 + 7 = 22.
    if (length)
        *length = open.size() + range.length + close.size();
}

bool MarkCarrier::removeInRangeAttributedStringTextView(core::Range range,
                                                        core::MutableAttributedString &string,
                                                        ui::TextView *)
{
    string.removeAttribute(MarkAttributeName, range);
    return true;
}

QString MarkCarrier::replacementForAttributedStringLatexGenerator(
    const core::Ref<core::AttributedString> &run, tessaline::LaTeXGeneratorProtocol &)
{
    return QStringLiteral("\\mark{%1}").arg(run->string());
}

QString MarkCarrier::replacementForAttributedStringHtmlGenerator(
    const core::Ref<core::AttributedString> &run, tessaline::HTMLGeneratorProtocol &)
{
    return QStringLiteral("<mark>%1</mark>").arg(run->string());
}

} // namespace documenttesting
