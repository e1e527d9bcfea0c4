/*
 * Supplies what an embedded object's stored object does when its kind adds nothing: its link text
 * is empty, it has no LaTeX reference, and its root objects are those of the body that holds it.
 * The protected helpers serve kinds with a number: labelledLinkText marks the last character of a
 * link text as a label, and replaceLabel overwrites such a range once the label is known.
 */
#include "Property.h"

#include "Body.h"

#include <document/bodytext/ObjectUnarchiverProtocol.h>

#include <document/settings/FBUserDefaults.h>
#include <document/text/NSStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(Property, keelstone::FBObject, "Property")
{
    c.method("presentableRootObject", [](Property &p) { return p.presentableRootObject(); });
    c.method("printableRootObject", [](Property &p) { return p.printableRootObject(); });
    c.method("latexLinkRepresentation", [](Property &p) { return p.latexLinkRepresentation(); });
}

Property::Property() = default;
Property::~Property() = default;

core::Ref<Body> Property::owningBody()
{
    // Nil while no body holds the property; both root object methods then answer nil too.
    return core::cast<Body>(valueForKey(QStringLiteral("backTo_Body_properties")));
}

core::Ref<keelstone::FBObject> Property::propertyForPropertyIndexCoderEditingContext(
    const core::Id &propertyIndex, ObjectUnarchiverProtocol &coder,
    const core::Ref<keelstone::FBEditingContext> &context)
{
    return coder.propertyForPropertyIndexEditingContext(propertyIndex, context);
}

QString Property::linkRepresentationWithLink(Link *)
{
    return QStringLiteral("");
}

core::Ref<core::AttributedString> Property::attributedLinkRepresentationWithLink(Link *link)
{
    // Goes through the virtual plain text, so a kind that overrides only
    // linkRepresentationWithLink gets a matching woken text.
    return core::AttributedString::with(linkRepresentationWithLink(link));
}

core::Ref<keelstone::FBObject> Property::presentableRootObject()
{
    const core::Ref<Body> body = owningBody();
    return body ? body->presentableRootObject() : nullptr;
}

core::Ref<keelstone::FBObject> Property::printableRootObject()
{
    const core::Ref<Body> body = owningBody();
    return body ? body->printableRootObject() : nullptr;
}

core::Ref<core::String> Property::latexLinkRepresentation()
{
    return {};
}

core::Ref<core::String> Property::latexLabelFromSettingWithPrefix(const QString &setting,
                                                                  const QString &prefix)
{
    const QString reference =
        core::textOf(FBUserDefaults::standardUserDefaults()->objectForKey(setting));
    // The key is made unique by its prefix: with prefix "eq" and "propertyId" 12 the template
    // receives "eq12".
    return core::str(stringAfterReplacingRef(
        reference, prefix + core::textOf(valueForKey(QStringLiteral("propertyId")))));
}

void Property::replaceLabel(core::Range range, core::MutableAttributedString &string,
                            const QString &label, qsizetype *length)
{
    string.replaceCharactersInRange(range, label);
    // The length is that of the label alone, not of the whole text, so a caller can step past it.
    if (length)
        *length = label.size();
}

core::Ref<core::AttributedString> Property::labelledLinkText(const QString &text,
                                                             const core::Id &owner, bool labelSpace)
{
    auto out = core::MutableAttributedString::with(text);
    // The text must hold at least one character; five characters give the range (4, 1).
    const core::Range last(text.size() - 1, 1);
    out->addAttribute(QYLabelAttributeName, owner, last);
    if (labelSpace)
        out->addAttribute(QYLabelSpaceAttributeName, owner, last);
    return out;
}

} // namespace tessaline
