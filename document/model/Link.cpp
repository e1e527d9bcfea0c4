/*
 * Carries a link between its two forms in a body text: a stored element with key and form number,
 * and a woken run of visible text that has the link as an attribute. Shutting down replaces the
 * run with the element; showing asks the target for its text, puts that in and attaches the link.
 * Both hand back the new extent, since later positions shift. The base class has no target and
 * wakes nothing, so subclasses supply target() and the waking, and may replace the LaTeX and HTML
 * output.
 */
#include "Link.h"

#include "Bibliography.h"
#include "Body.h"
#include "LinkTargetProtocol.h"

#include <document/carriers/CarrierSupport_p.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/TextView.h>

#include <QScopeGuard>

namespace tessaline {

CORE_DEFINE_CLASS(Link, keelstone::FBObject, "Link")
{
    c.method("target", [](Link &l) { return l.target(); });
    c.method("form", [](Link &l) { return static_cast<long long>(l.form()); });
    c.method("setForm:", [](Link &l, long long form) { l.setForm(unsigned(form)); });
    c.method("isBibliographyLink", [](Link &l) { return l.isBibliographyLink(); });
    c.method("color", [](Link &l) { return l.color(); });
}

Link::Link() = default;
Link::~Link() = default;

core::Ref<keelstone::FBObject> Link::target()
{
    return {};
}

bool Link::isBibliographyLink()
{
    return bool(core::cast<Bibliography>(target()));
}

void Link::setAttributes(const core::Ref<core::Dictionary> &attributes)
{
    // An element without "form" resets the link to form 0 rather than keeping the old one.
    const core::Id form = attributes ? attributes->objectForKey(QStringLiteral("form")) : nullptr;
    setForm(form ? unsigned(core::String(core::textOf(form)).intValue()) : 0);
}

void Link::shutdownInRangeAttributedStringLength(core::Range range,
                                                 core::MutableAttributedString &string,
                                                 qsizetype *length)
{
    shutdownInRangeAttributedStringLengthPrimaryKey(range, string, length, primaryKey());
}

void Link::shutdownInRangeAttributedStringLengthPrimaryKey(core::Range range,
                                                           core::MutableAttributedString &string,
                                                           qsizetype *length,
                                                           const core::Id &primaryKey)
{
    // Key and form are all that is written; the visible text is dropped and made anew from the
    // target when the link is shown again. With key 7 and form 2 the opening tag has 22 characters
    // and the closing one 7, so the length becomes 29.
    const QString element =
        core::format(QStringLiteral("<link linkId=%@ form=%d>"), primaryKey, int(_form)) +
        QStringLiteral("</link>");
    string.replaceCharactersInRange(range, element);
    if (length)
        *length = element.size();
}

bool Link::awakeInRangeAttributedStringTextViewLength(core::Range, core::MutableAttributedString &,
                                                      ui::TextView *, qsizetype *)
{
    return false;
}

core::Range Link::showRepresentationInRangeAttributedString(core::Range range,
                                                            core::MutableAttributedString &string)
{
    const core::Ref<core::AttributedString> representation = attributedRepresentation();
    // Without a neighbouring formula's or figure's attributes: its run would take in the
    // link's text, and the carrier's element would swallow it when the text is stored.
    const core::Ref<core::MutableDictionary> attributes =
        attributesToWakeAt(string, range.location);
    // The attributes had to be read before this, while the old character still stood at the
    // location. A range of (10, 4) and a text of 6 characters give (10, 6).
    string.replaceCharactersInRangeWithAttributedString(range, representation);
    const core::Range text(range.location, representation->length());
    if (attributes->count() > 0 && text.length > 0)
        string.addAttributes(attributes, text);
    // Comes last so that this link replaces one copied from the neighbour, and a copied mark
    // attribute goes.
    addAttributesInRangeAttributedString(text, string);
    return text;
}

void Link::addAttributesInRangeAttributedString(core::Range range,
                                                core::MutableAttributedString &string)
{
    if (!range.isWithin(string.length()))
        return;
    string.removeAttribute(QYMarkAttributeName, range);
    string.addAttribute(QYLinkAttributeName, core::Id(this), range);
}

bool Link::removeInRangeAttributedStringTextView(core::Range range,
                                                 core::MutableAttributedString &string,
                                                 ui::TextView *textView)
{
    if (!range.isWithin(string.length()))
        return false;
    // Asked before any change, so a refusal leaves text and relationship untouched. The null
    // replacement tells that attributes change and characters stay.
    if (textView && !textView->shouldChangeTextInRangeReplacementString(range, nullptr))
        return false;
    // Body and attribute may hold the last references to this link, and dropping them would
    // destroy it in the middle of the method.
    const core::Ref<Link> keep(this);
    {
        string.beginEditing();
        // Ends the edit when the block closes, so the text view hears of the change after
        // endEditing.
        const auto end = qScopeGuard([&] { string.endEditing(); });
        if (const core::Ref<Body> body = bodyAtIndex(string, range.location))
            body->removeObjectFromBothSidesOfRelationshipWithKey(keep, QStringLiteral("links"));
        for (const QString &name : {QYLinkAttributeName, ui::ForegroundColorAttributeName,
                                    QYLabelAttributeName, QYLabelSpaceAttributeName})
            string.removeAttribute(name, range);
    }
    if (textView)
        textView->didChangeText();
    return true;
}

void Link::fillLabelInRangeAttributedStringCountCenterLength(core::Range range,
                                                             core::MutableAttributedString &,
                                                             CountCenter *, qsizetype *length)
{
    if (length)
        *length = range.length;
}

core::Ref<ui::Color> Link::color()
{
    return ui::Color::blueColor();
}

void Link::setFontAttributesAttributeSize(const core::Ref<core::MutableDictionary> &fontAttributes,
                                          const QString &, double)
{
    fontAttributes->setObjectForKey(color(), QYFontAttributeForegroundColor);
}

core::Ref<core::AttributedString> Link::attributedRepresentation()
{
    // A null target and a target outside LinkTargetProtocol both end as null here and give the
    // fallback text.
    auto *linkTarget = dynamic_cast<LinkTargetProtocol *>(target().get());
    core::Ref<core::AttributedString> text =
        linkTarget ? linkTarget->attributedLinkRepresentationWithLink(this) : nullptr;
    return text ? text : core::AttributedString::with(QStringLiteral("<target not found>"));
}

core::Ref<core::Dictionary> Link::typingAttributesAtIndexTextStorageRangeTypingAttributes(
    qsizetype index, const core::AttributedString &textStorage, core::Range range,
    const core::Ref<core::Dictionary> &typingAttributes)
{
    // Applies at the end of the link or of the whole text. For a link over (10, 6) in a longer
    // text, typing at 12 keeps the given attributes, while at 16 the new text drops link and
    // colour and takes attributesForText.
    if (index != textStorage.length() && index != range.max())
        return typingAttributes;
    auto attributes = typingAttributes
                          ? core::cast<core::MutableDictionary>(typingAttributes->mutableCopy())
                          : core::MutableDictionary::with();
    attributes->removeObjectForKey(QYLinkAttributeName);
    attributes->removeObjectForKey(ui::ForegroundColorAttributeName);
    attributes->addEntriesFromDictionary(attributesForText());
    return attributes;
}

QString Link::replacementWithLatexGenerator(LaTeXGeneratorProtocol &)
{
    // A subclass that does not override this leaves its class name in the output, which shows
    // where the method is wanting.
    return core::format(QStringLiteral("<implement %@ for %@>"),
                        QStringLiteral("replacementWithLatexGenerator:"), className());
}

QString Link::replacementWithHTMLGenerator(HTMLGeneratorProtocol &)
{
    return core::format(QStringLiteral("<implement %@ for %@>"),
                        QStringLiteral("replacementWithHTMLGenerator:"), className());
}

} // namespace tessaline
