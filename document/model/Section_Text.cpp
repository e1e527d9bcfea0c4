// The text of a section's subtree as one woken attributed string, and the bibliography test
// over the subtree.
#include "Section.h"

#include "Body.h"
#include "Document.h"

#include <document/numbering/CountCenter.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>

namespace tessaline {

namespace {

// Appends the section's title and body, then its subsections, to `out`.
void appendSubtree(Section &section, core::MutableAttributedString &out, unsigned level,
                   bool includeTitle, PropertyObserver *observer)
{
    const qsizetype start = out.length();
    if (const core::Ref<Body> title = section.titleBody(); title && includeTitle) {
        const auto text = title->attributedStringWithCountCenterPropertyObserver(nullptr, nullptr);
        const qsizetype at = out.length();
        out.appendAttributedString(text);
        if (text->length() > 0) {
            const core::Range range(at, text->length());
            out.addAttributes(attributesForTitleAtLevel(title->string(), level), range);
            // The title's font and size follow from its level.
            fixFontAttributesInRange(out, range);
        }
    }
    if (const core::Ref<Body> body = section.body()) {
        const core::Ref<Document> document = section.document();
        const core::Ref<CountCenter> countCenter = document ? document->countCenter() : nullptr;
        out.appendAttributedString(
            body->attributedStringWithCountCenterPropertyObserver(countCenter.get(), observer));
    }
    if (out.length() > start)
        out.addAttribute(QYSectionAttributeName, core::Id(&section),
                         core::Range(start, out.length() - start));
    const core::Ref<core::Array> subsections = section.sortedSubsections();
    for (const core::Id &child : *subsections)
        if (const auto subsection = core::cast<Section>(child))
            appendSubtree(*subsection, out, level + 1, true, observer);
}

bool bodyCitesAnEntry(const core::Ref<Body> &body)
{
    const auto links =
        body ? core::cast<core::Array>(body->valueForKey(QStringLiteral("links"))) : nullptr;
    if (!links)
        return false;
    for (const core::Id &link : *links)
        if (const auto stored = core::cast<keelstone::FBObject>(link);
            stored && core::cast<keelstone::FBObject>(
                          stored->valueForKey(QStringLiteral("backTo_Bibliography_references"))))
            return true;
    return false;
}

} // namespace

core::Ref<core::MutableAttributedString>
Section::attributedStringForLevelIncludeTitlePropertyObserver(unsigned level, bool includeTitle,
                                                              PropertyObserver *observer)
{
    auto out = core::MutableAttributedString::with();
    appendSubtree(*this, *out, level, includeTitle, observer);
    return out;
}

bool Section::hasBibliographyReferences()
{
    if (bodyCitesAnEntry(body()))
        return true;
    const core::Ref<core::Array> subsections = sortedSubsections();
    for (const core::Id &child : *subsections)
        if (const auto subsection = core::cast<Section>(child);
            subsection && subsection->hasBibliographyReferences())
            return true;
    return false;
}

} // namespace tessaline
