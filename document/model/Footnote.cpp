/*
 * Lets a footnote stand in a text as a short mark while its own text lives in a separate body.
 * Since target() answers the footnote itself, Link's display path comes back to this class: waking
 * calls showRepresentationInRangeAttributedString, which asks the target for its text and gets the
 * mark. Two bodies are in play: body() is the text inside the footnote, holdingBody() the one
 * whose links include it, and the root objects are sought through the latter.
 */
#include "Footnote.h"

#include "Body.h"

#include <document/export/NSAttributedStringTessalineLaTeX.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Dictionary.h>
#include <platform/ui/graphics/Color.h>

namespace tessaline {

CORE_DEFINE_CLASS(Footnote, Link, "Footnote")
{
    c.method("presentableRootObject", [](Footnote &f) { return f.presentableRootObject(); });
    c.method("printableRootObject", [](Footnote &f) { return f.printableRootObject(); });
}

Footnote::Footnote() = default;
Footnote::~Footnote() = default;

core::Ref<Body> Footnote::body()
{
    return core::cast<Body>(valueForKey(QStringLiteral("body")));
}

// Null once Link's removeInRangeAttributedStringTextView has taken the footnote out of the body's
// "links"; both root objects are null then.
core::Ref<Body> Footnote::holdingBody()
{
    return core::cast<Body>(valueForKey(QStringLiteral("backTo_Body_links")));
}

core::Ref<keelstone::FBObject> Footnote::target()
{
    return core::Ref<keelstone::FBObject>(this);
}

bool Footnote::awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                          core::MutableAttributedString &string,
                                                          ui::TextView *, qsizetype *length)
{
    // Without its mark nothing in the woken text would carry the footnote, and storing the
    // text would drop its element, and with it the footnote from the text.
    const core::Range mark =
        showRepresentationInRangeAttributedString(core::Range(range.location, 0), string);
    // For an element at 10 the mark takes 10 and 11, the length becomes 2, and any contents now
    // start at 12.
    if (length)
        *length = mark.length;
    return false;
}

QString Footnote::linkRepresentationWithLink(Link *)
{
    return QStringLiteral("Fo");
}

core::Ref<core::AttributedString> Footnote::attributedLinkRepresentationWithLink(Link *link)
{
    return core::AttributedString::with(linkRepresentationWithLink(link));
}

void Footnote::fillLabelInRangeAttributedStringCountCenterLength(
    core::Range range, core::MutableAttributedString &string, CountCenter *countCenter,
    qsizetype *length)
{
    // Link's version is named outright; it changes no text and reports range.length.
    Link::fillLabelInRangeAttributedStringCountCenterLength(range, string, countCenter, length);
}

core::Ref<keelstone::FBObject> Footnote::presentableRootObject()
{
    const core::Ref<Body> body = holdingBody();
    return body ? body->presentableRootObject() : nullptr;
}

core::Ref<keelstone::FBObject> Footnote::printableRootObject()
{
    const core::Ref<Body> body = holdingBody();
    return body ? body->printableRootObject() : nullptr;
}

void Footnote::removeAttributesInRangeAttributedString(core::Range range,
                                                       core::MutableAttributedString &string)
{
    // The relationship to the holding body and the other attributes stay, unlike in Link's
    // removeInRangeAttributedStringTextView.
    string.removeAttribute(QYLinkAttributeName, range);
}

void Footnote::setFontAttributesAttributeSize(
    const core::Ref<core::MutableDictionary> &fontAttributes, const QString &, double)
{
    fontAttributes->setObjectForKey(ui::Color::grayColor(), QYFontAttributeForegroundColor);
}

QString Footnote::replacementWithLatexGenerator(LaTeXGeneratorProtocol &generator)
{
    const core::Ref<Body> text = body();
    const QString latex =
        text ? latexRepresentationWithLaTeXGenerator(
                   *text->attributedStringWithCountCenterUnarchiverPropertyObserver(
                       nullptr, nullptr, nullptr),
                   generator)
             : QString();
    // A footnote without a body still gives the command, with empty braces. The LaTeX goes in as
    // an argument of the format, so percent signs in it are not read as placeholders.
    return core::format(QStringLiteral("\\footnote{%@}"), latex);
}

QString Footnote::replacementWithHTMLGenerator(HTMLGeneratorProtocol &)
{
    return QString(QLatin1String(""));
}

} // namespace tessaline
