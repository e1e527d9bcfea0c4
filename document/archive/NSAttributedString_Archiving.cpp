// The archived text of an attributed string, and a range of the section editor's string
// written as a text fragment with the sections it touches.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"

#include <document/bodytext/PropertyCarrier.h>
#include <document/model/Link.h>
#include <document/model/Section.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Log.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

namespace {

// Inner carriers first, so that a theorem or list writes its element around the tags of
// what it holds; links last.
const QStringList &archiveShutdownOrder()
{
    static const QStringList order{QYFormulaAttributeName, QYFigureAttributeName,
                                   QYWrapperAttributeName, QYEnumerateAttributeName,
                                   QYTheoremAttributeName, QYEmphasisAttributeName};
    return order;
}

// Calls `shutdown` for each run of the attribute from position 0; it answers the run's new
// length.
template <class T, class Shutdown>
void walkRuns(core::MutableAttributedString &text, const QString &name, Shutdown &&shutdown)
{
    // The text changes under the loop, so the length is read again on each pass and the next
    // position comes from the run's new length. A run at 10 of length 5 that becomes a tag of 12
    // characters continues at 22, not at 15.
    qsizetype i = 0;
    while (i < text.length()) {
        core::Range run;
        // The search range starts at i, so a run cannot reach back into text already handled.
        // Where the attribute is missing, the run spans the stretch without it and is skipped in
        // one step.
        auto value = core::cast<T>(text.attributeAtIndexLongestEffectiveRangeInRange(
            name, i, &run, core::Range(i, text.length() - i)));
        if (!value) {
            i = run.max();
            continue;
        }
        i = run.location + shutdown(*value, run);
    }
}

} // namespace

// Turns an attributed string into plain text whose tags carry archive indexes. The work is done on
// a copy, so the caller's string keeps its attributes. The optional lists get one entry per run,
// so an object that occurs in two runs is listed twice.
QString archivedTextWithArchiver(const core::AttributedString &string, ObjectArchiver &archiver,
                                 core::MutableArray *properties, core::MutableArray *links)
{
    auto copy = core::cast<core::MutableAttributedString>(string.mutableCopy());
    for (const QString &name : archiveShutdownOrder())
        walkRuns<PropertyCarrier>(*copy, name, [&](PropertyCarrier &carrier, core::Range run) {
            qsizetype length = run.length;
            if (auto property = carrier.property()) {
                // The tag is written with the archive index where a primary key would stand.
                // Asking for the index also encodes the property if it has none yet.
                auto index = archiver.indexForProperty(property.get());
                if (properties)
                    properties->addObject(property);
                carrier.shutdownInRangeAttributedStringLengthPrimaryKey(run, *copy, &length, index);
            } else {
                carrier.shutdownInRangeAttributedStringLength(run, *copy, &length);
            }
            return length;
        });
    // Links go last and leave plain text behind them, so the result is put together piece by
    // piece: replacing each link's run in place would copy the text once per link.
    QString out;
    out.reserve(copy->length());
    // Nothing below changes the copy, so this reference and the run positions stay valid through
    // the loop.
    const QString &plain = copy->string();
    qsizetype done = 0;
    for (qsizetype i = 0; i < copy->length();) {
        core::Range run;
        auto link = core::cast<Link>(copy->attributeAtIndexLongestEffectiveRangeInRange(
            QYLinkAttributeName, i, &run, core::Range(i, copy->length() - i)));
        i = run.max();
        if (!link)
            continue;
        // Must come before indexForLink, which answers nil for a link that has not been given an
        // index.
        encodeLinkWithArchiver(*link, archiver);
        if (links)
            links->addObject(link);
        auto element = core::MutableAttributedString::with(plain.mid(run.location, run.length));
        link->shutdownInRangeAttributedStringLengthPrimaryKey(
            core::Range(0, run.length), *element, nullptr, archiver.indexForLink(link.get()));
        // First the untouched text since the last link, then the tag. With 20 characters and a
        // link at 5 of length 3, out gets characters 0 to 4 and the tag, done becomes 8, and the
        // tail from 8 follows after the loop.
        out += QStringView(plain).mid(done, run.location - done);
        out += element->string();
        done = run.max();
    }
    out += QStringView(plain).mid(done);
    return out;
}

// Splits the range into loose text from the section it starts in and a run of whole sections,
// encodes both, and leaves a fragment naming the outermost objects.
void encodeRangeWithArchiver(const core::AttributedString &string, core::Range range,
                             ObjectArchiver &archiver)
{
    // For a range that starts at the end of the string there is no character to ask for a section,
    // so the whole string stands in as its bounds.
    core::Range s(0, string.length());
    if (range.location < string.length())
        (void)sectionAtIndexLongestEffectiveRange(string, range.location, &s);
    const bool atTitle =
        range.location == s.location && sectionTitleAtIndex(string, range.location);
    core::Range text, sections;
    // With a section at 0 to 100, the range 20 to 60 is loose text. The range 0 to 40 starts at
    // the title, so the whole section is taken although only part of it was chosen.
    if (range.max() <= s.max()) {
        if (atTitle)
            sections = s;
        else
            text = range;
    } else if (atTitle) {
        sections = range;
    } else {
        // With the same section, the range 60 to 150 gives text at 60 of length 40 and sections
        // from 100 of length 50.
        text = core::Range(range.location, s.max() - range.location);
        sections = core::Range(s.max(), range.max() - s.max());
    }
    auto properties = core::MutableArray::with();
    auto links = core::MutableArray::with();
    auto fragment = core::MutableDictionary::with();
    if (text.length > 0)
        fragment->setObjectForKey(
            core::str(archivedTextWithArchiver(*string.attributedSubstringFromRange(text), archiver,
                                               properties.get(), links.get())),
            QStringLiteral("text"));
    auto listed = core::MutableArray::with();
    // Each step jumps to the end of the section found, so a last section that is only partly
    // covered by the range is still listed and archived whole.
    for (qsizetype at = sections.location; sections.length > 0 && at < sections.max();) {
        core::Range sectionRange;
        auto section = at < string.length()
                           ? sectionAtIndexLongestEffectiveRange(string, at, &sectionRange)
                           : core::Ref<Section>();
        if (!section) {
            core::Log::warning(
                QStringLiteral("no section at position %1: the range is not archived").arg(at));
            // Leaves without setting the fragment, so archiveDictionary writes no textPropDic.
            // Objects already encoded for the loose text remain in their tables.
            return;
        }
        listed->addObject(section);
        at = sectionRange.max();
    }
    auto below = core::MutableArray::with();
    for (const core::Id &section : *listed) {
        const auto written =
            encodeSectionWithArchiverSections(*core::cast<Section>(section), archiver, *listed);
        for (const core::Id &deeper : *written)
            below->addObject(deeper);
    }
    auto top = core::MutableArray::with();
    // Sections that were written beneath another one are left out, compared by identity. If 1, 1.1
    // and 2 are listed and writing 1 answers 1.1, the fragment names 1 and 2.
    for (const core::Id &section : *listed)
        if (below->indexOfObjectIdenticalTo(section) < 0)
            top->addObject(section);
    // These two lists hold only what the loose text mentions, not what was met while the whole
    // sections were written.
    fragment->setObjectForKey(archiver.indexesForProperties(properties),
                              QStringLiteral("propertyIndexes"));
    fragment->setObjectForKey(archiver.indexesForLinks(links), QStringLiteral("linkIndexes"));
    fragment->setObjectForKey(archiver.indexesForSections(top), QStringLiteral("sectionIndexes"));
    archiver.setPropertyListForTextFragment(fragment);
}

} // namespace tessaline
