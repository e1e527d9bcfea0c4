/*
 * Finds the object a reference points at through its back relationships, then lets that object
 * decide what is shown. Waking puts the target's text in place of the element, and filling a label
 * is handed on to the target. For export, both generators choose by the target's class and are
 * told which printable root is referred to, except that a LaTeX citation reports its bibliography
 * key instead. None of this caches the target; it is looked up anew on each call.
 */
#include "Reference.h"

#include "Bibliography.h"
#include "Figure.h"
#include "LinkTargetProtocol.h"
#include "Property.h"
#include "Section.h"

#include <document/export/HTMLGeneratorProtocol.h>
#include <document/export/LaTeXGeneratorProtocol.h>
#include <document/settings/FBUserDefaults.h>
#include <document/text/NSStringTessalineExtension.h>

#include <persistence/objects/FBGlobalID.h>
#include <persistence/foundation/FBStringHTMLExtension.h>
#include <persistence/foundation/FBStringLatexExtension.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Color.h>

namespace tessaline {

CORE_DEFINE_CLASS(Reference, Link, "Reference") {}

Reference::Reference() = default;
Reference::~Reference() = default;

namespace {

LinkTargetProtocol *asTarget(const core::Ref<keelstone::FBObject> &object)
{
    // A stored object's static type says nothing about the link protocol, so the cast has to look
    // at the real object; nil and objects without the protocol both give nil.
    return dynamic_cast<LinkTargetProtocol *>(object.get());
}

// The global identity of the target's printable root object; nil when there is none.
core::Ref<keelstone::FBGlobalID> printableRootGlobalID(const core::Ref<keelstone::FBObject> &target)
{
    LinkTargetProtocol *linkTarget = asTarget(target);
    const core::Ref<keelstone::FBObject> root =
        linkTarget ? linkTarget->printableRootObject() : nullptr;
    return root ? root->globalID() : nullptr;
}

// The options of a citation from its note: "[note]"; with "&" the text before (only where
// the generator takes two options) and the text after, "[]" holding the place of a missing
// text after.
QString citationOptions(const QString &note, LaTeXGeneratorProtocol &generator)
{
    // Only the first "&" separates; later ones stay in the text after. "see&p. 5" gives "see" and
    // "p. 5", hence "[see][p. 5]", or just "[p. 5]" where the generator takes one option.
    const qsizetype amp = note.indexOf(u'&');
    if (amp < 0)
        return note.isEmpty() ? QString() : u'[' + note + u']';
    const QString before = note.left(amp);
    const QString after = note.mid(amp + 1);
    QString options;
    if (!before.isEmpty() && generator.supportsMultipleCitationOptions())
        options += u'[' + before + u']';
    // In LaTeX a single option is read as the text after the citation. "see&" therefore becomes
    // "[see][]", as "[see]" alone would move the text behind it. A lone "&" yields no options.
    if (!after.isEmpty())
        options += u'[' + after + u']';
    else if (!before.isEmpty())
        options += QStringLiteral("[]");
    return options;
}

QString anchorElement(const QString &anchor, const QString &text)
{
    return core::format(QStringLiteral("<a href=\"index.html#%@\">%@</a>"), anchor, text);
}

} // namespace

core::Ref<keelstone::FBObject> Reference::target()
{
    // The order decides should more than one relationship be set: a section wins over a
    // bibliography entry, and so on down the list.
    for (const char *key : {"backTo_Section_references", "backTo_Bibliography_references",
                            "backTo_Property_references", "backTo_FolderFile_references"})
        if (const auto found = core::cast<keelstone::FBObject>(valueForKey(QLatin1String(key))))
            return found;
    return {};
}

bool Reference::awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                           core::MutableAttributedString &string,
                                                           ui::TextView *, qsizetype *length)
{
    // The new text usually differs in length from the element's contents, so the caller needs this
    // length to go on behind the link.
    const core::Range text = showRepresentationInRangeAttributedString(range, string);
    if (length)
        *length = text.length;
    return true;
}

void Reference::fillLabelInRangeAttributedStringCountCenterLength(
    core::Range range, core::MutableAttributedString &string, CountCenter *countCenter,
    qsizetype *length)
{
    // Without a target that speaks the link protocol the base class answers, so the length is
    // still reported.
    if (LinkTargetProtocol *linkTarget = asTarget(target()))
        linkTarget->fillLabelInRangeAttributedStringCountCenterLength(range, string, countCenter,
                                                                      length);
    else
        Link::fillLabelInRangeAttributedStringCountCenterLength(range, string, countCenter, length);
}

core::Ref<ui::Color> Reference::color()
{
    // Asks for the bibliography relationship directly, without resolving the whole target.
    return valueForKey(QStringLiteral("backTo_Bibliography_references")) ? ui::Color::redColor()
                                                                         : ui::Color::blueColor();
}

QString Reference::replacementWithLatexGenerator(LaTeXGeneratorProtocol &generator)
{
    const core::Ref<keelstone::FBObject> linked = target();
    if (const auto entry = core::cast<Bibliography>(linked)) {
        const QString command = generator.citeTagForForm(form());
        const core::Id key = entry->primaryKey();
        const QString note = core::textOf(valueForKey(QStringLiteral("string")));
        // Told before either return, so the generator learns of each cited entry whether or not
        // the citation has a note.
        generator.addBibliographyId(key);
        if (note.isEmpty())
            return core::format(QStringLiteral("%@{%@}"), command, key);
        // The options stand between command and key: command "\cite", note "p. 5" and key 12 give
        // "\cite[p. 5]{12}".
        return core::format(QStringLiteral("%@%@{%@}"), command, citationOptions(note, generator),
                            key);
    }
    if (const auto section = core::cast<Section>(linked)) {
        generator.registerReferencedGlobalID(printableRootGlobalID(linked));
        const QString label = core::textOf(FBUserDefaults::standardUserDefaults()->objectForKey(
            QStringLiteral("latex_sectionLabel")));
        // A section with "sectionId" 7 fills the setting's template with "section7".
        return stringAfterReplacingRef(
            label, core::format(QStringLiteral("section%@"),
                                section->valueForKey(QStringLiteral("sectionId"))));
    }
    if (const auto property = core::cast<Property>(linked)) {
        generator.registerReferencedGlobalID(printableRootGlobalID(linked));
        // A nil text means the property's kind has no LaTeX reference; control then falls through
        // to the unsupported link below, with the root already registered.
        if (const core::Ref<core::String> text = property->latexLinkRepresentation())
            return text->string();
    }
    return keelstone::latexRepresentation(QStringLiteral("<unsupported link>"));
}

QString Reference::replacementWithHTMLGenerator(HTMLGeneratorProtocol &generator)
{
    const core::Ref<keelstone::FBObject> linked = target();
    // Runs before the kind is known, so the generator is also called with nil when there is no
    // target or no root.
    generator.registerReferencedGlobalID(printableRootGlobalID(linked));
    if (const auto section = core::cast<Section>(linked)) {
        const core::Ref<keelstone::FBObject> root = section->printableRootObject();
        // A section that is its own printable root is the document itself; others are named by
        // their key, such as "section7".
        const QString anchor =
            root.get() == section.get()
                ? QStringLiteral("index.html")
                : core::format(QStringLiteral("section%@"),
                               section->valueForKey(QStringLiteral("sectionId")));
        return anchorElement(anchor, keelstone::htmlRepresentation(section->string()));
    }
    // Must come before the general case below, which would give a figure its text without an
    // anchor.
    if (const auto figure = core::cast<Figure>(linked))
        return anchorElement(
            core::format(QStringLiteral("figure%@"),
                         figure->valueForKey(QStringLiteral("attachmentId"))),
            keelstone::htmlRepresentation(figure->linkRepresentationWithLink(this)));
    if (LinkTargetProtocol *linkTarget = asTarget(linked))
        return keelstone::htmlRepresentation(linkTarget->linkRepresentationWithLink(this));
    return QString(QLatin1String(""));
}

} // namespace tessaline
