/*
 * Answers what an attributed text holds at an index: its section, body, link, attachment or one of
 * several property carriers, and on request how far that value runs. An index equal to the length
 * is valid, since an insertion point can stand there, and two rules decide what it reads. Sections
 * and bodies go through trailing, which falls back to the last character; carriers, links and
 * attachments go through lookLeft, which does so only for names that allow it. The typed functions
 * add an attribute name and a cast to these helpers. Paragraph bounds, title sizes and default
 * attributes stand beside them, and nothing is kept between calls.
 */
#include "NSAttributedStringTessalineExtension.h"

#include "TextAttributeNames.h"

#include <document/bodytext/PropertyCarrier.h>
#include <document/model/Body.h>
#include <document/model/Link.h>
#include <document/model/Section.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/TextAttachment.h>

namespace tessaline {

namespace {

// The index the trailing rule reads; -1 when it reads none.
qsizetype trailingIndex(const core::AttributedString &s, qsizetype index)
{
    // With five characters, index 5 reads character 4, while -1 and 6 read nothing. An empty text
    // has no last character to fall back to, so even index 0 gives -1.
    const qsizetype n = s.length();
    if (index < 0 || index > n || n == 0)
        return -1;
    return index == n ? n - 1 : index;
}

// The index the look-left rule reads for the attribute; -1 when it reads none.
qsizetype lookLeftIndex(const core::AttributedString &s, const QString &name, qsizetype index)
{
    const qsizetype n = s.length();
    if (index < 0 || index > n)
        return -1;
    if (index == n)
        return n == 0 || !checkAttributeToLeftForAttributeName(name) ? -1 : n - 1;
    // Inside the text no step to the left is taken: index 3 reads character 3, even where a new
    // run starts there.
    return index;
}

template <class T>
core::Ref<T> lookLeft(const core::AttributedString &s, const QString &name, qsizetype index,
                      core::Range *range)
{
    return core::cast<T>(attributeAtIndexLongestEffectiveRange(s, name, index, range));
}

// The result stays untyped so that a caller can cast it or, as sectionTitleAtIndex does, only test
// that it is there.
core::Id trailing(const core::AttributedString &s, const QString &name, qsizetype index,
                  core::Range *range, core::Range limit)
{
    // When no character is read the caller's range is not written, so a caller that uses it
    // regardless must set it first.
    const qsizetype at = trailingIndex(s, index);
    if (at < 0)
        return {};
    // Without a range the limit plays no part, as it only bounds the run and not the lookup.
    if (!range)
        return s.attributeAtIndex(name, at);
    return s.attributeAtIndexLongestEffectiveRangeInRange(name, at, range, limit);
}

core::Range whole(const core::AttributedString &s)
{
    return {0, s.length()};
}

} // namespace

// Each level takes three points off 21. Level 3 gives 12, the size attributesForText uses, and
// level 7 already gives 0, since nothing is clamped.
double fontSizeForTitleAtLevel(unsigned level)
{
    // The product is taken unsigned, then as a floating number: level 8 gives -3, not a wrap.
    return 21.0 - double(3u * level);
}

// Only the level is stored; the string argument has no influence and no font is set.
core::Ref<core::Dictionary> attributesForTitleAtLevel(const QString &, unsigned level)
{
    return core::Dictionary::with(
        {{QYSectionTitleAttributeName, core::Number::withLongLong(level)}});
}

core::Ref<core::Dictionary> attributesForText()
{
    return core::Dictionary::with({{ui::FontAttributeName, ui::Font::userFontOfSize(12)}});
}

// The type is a position in the table, so the order of the entries is part of the contract: 0
// gives tiff and 3 gives jpg. A number outside the table gives null.
core::Ref<core::String> extensionForFileType(int type)
{
    static const char *const extensions[] = {"tiff", "bmp", "gif", "jpg", "png"};
    if (type < 0 || type >= int(std::size(extensions)))
        return {};
    return core::str(QString::fromLatin1(extensions[type]));
}

qsizetype paragraphStartForIndex(const core::AttributedString &s, qsizetype index)
{
    const qsizetype end = std::clamp<qsizetype>(index, 0, s.length());
    // Qt counts a negative start from the back, so searching from -1 would begin at the last
    // character instead of finding nothing.
    if (end == 0)
        return 0;
    // The search starts one before the index, so a newline still belongs to the paragraph it ends.
    // In "ab\ncd" index 2 gives 0 and index 3 gives 3.
    const qsizetype newline = s.string().lastIndexOf(u'\n', end - 1);
    return newline < 0 ? 0 : newline + 1;
}

// The stop is the position of the newline itself, or the text's length in the last paragraph. In
// "ab\ncd" indexes 0 to 2 give 2 and index 3 gives 5, so start to stop leaves the newline out.
qsizetype paragraphStopForIndex(const core::AttributedString &s, qsizetype index)
{
    const qsizetype from = std::clamp<qsizetype>(index, 0, s.length());
    const qsizetype newline = s.string().indexOf(u'\n', from);
    return newline < 0 ? s.length() : newline;
}

// Finds the section that the text hangs from, judged by its first character. If that character is
// part of a title, its section begins inside this text and the parent is the answer; otherwise the
// section itself is. Empty text gives null.
core::Ref<Section> anchorSection(const core::AttributedString &s)
{
    core::Ref<Section> section = sectionAtIndex(s, 0);
    if (section && sectionTitleAtIndex(s, 0))
        return section->parentSection();
    return section;
}

// The end of the text gives all attributes of the last character, including a link or attachment
// that the lookup by name would not report there.
core::Ref<core::Dictionary> attributesAtIndex(const core::AttributedString &s, qsizetype index)
{
    const qsizetype at = trailingIndex(s, index);
    return at < 0 ? nullptr : s.attributesAtIndex(at);
}

// A link or attachment ends with its last character, while every other name also counts at the
// insertion point behind the text. With emphasis and a link on the final character, index n finds
// the emphasis but not the link.
bool checkAttributeToLeftForAttributeName(const QString &name)
{
    return name != ui::AttachmentAttributeName && name != QYLinkAttributeName;
}

// Differs from the string's own method of this name, which is only called here with an index
// already adjusted to a real character.
core::Id attributeAtIndex(const core::AttributedString &s, const QString &name, qsizetype index)
{
    return attributeAtIndexLongestEffectiveRange(s, name, index, nullptr);
}

core::Id attributeAtIndexLongestEffectiveRange(const core::AttributedString &s, const QString &name,
                                               qsizetype index, core::Range *range)
{
    const qsizetype at = lookLeftIndex(s, name, index);
    if (at < 0)
        return {};
    if (!range)
        return s.attributeAtIndex(name, at);
    // The whole text is the limit, so the reported run may begin well before the index.
    return s.attributeAtIndexLongestEffectiveRangeInRange(name, at, range, whole(s));
}

// Compares by identity, so another attachment with equal contents is not a match. A null
// attachment is never found, because an empty value is ruled out first.
core::Range rangeOfTextAttachment(const core::AttributedString &s,
                                  const ui::TextAttachment *attachment)
{
    const qsizetype n = s.length();
    qsizetype p = 0;
    while (p < n) {
        core::Range run;
        // The run has to be filled in where there is no attachment too, as that is how gaps are
        // skipped: with plain text in 0 to 3 the run is {0, 4} and the next lookup starts at 4.
        const core::Id value = s.attributeAtIndexLongestEffectiveRangeInRange(
            ui::AttachmentAttributeName, p, &run, core::Range(p, n - p));
        if (value && value.get() == attachment)
            return run;
        // A run holds at least the character at p, so p grows on each pass and the loop ends.
        p = run.max();
    }
    return core::Range::notFound();
}

core::Ref<ui::TextAttachment> textAttachementAtIndex(const core::AttributedString &s,
                                                     qsizetype index)
{
    return lookLeft<ui::TextAttachment>(s, ui::AttachmentAttributeName, index, nullptr);
}

core::Ref<PropertyCarrier> emphasisCarrierAtIndex(const core::AttributedString &s, qsizetype index)
{
    return lookLeft<PropertyCarrier>(s, QYEmphasisAttributeName, index, nullptr);
}

// At the end of the text this still reports the last character's theorem, while the variant with a
// range reports none, so the two are not interchangeable there.
core::Ref<PropertyCarrier> theoremCarrierAtIndex(const core::AttributedString &s, qsizetype index)
{
    return lookLeft<PropertyCarrier>(s, QYTheoremAttributeName, index, nullptr);
}

core::Ref<PropertyCarrier> formulaCarrierAtIndex(const core::AttributedString &s, qsizetype index)
{
    return lookLeft<PropertyCarrier>(s, QYFormulaAttributeName, index, nullptr);
}

core::Ref<PropertyCarrier> figureCarrierAtIndex(const core::AttributedString &s, qsizetype index)
{
    return lookLeft<PropertyCarrier>(s, QYFigureAttributeName, index, nullptr);
}

core::Ref<PropertyCarrier> wrapperCarrierAtIndex(const core::AttributedString &s, qsizetype index)
{
    return lookLeft<PropertyCarrier>(s, QYWrapperAttributeName, index, nullptr);
}

core::Ref<PropertyCarrier> enumerateCarrierAtIndex(const core::AttributedString &s, qsizetype index)
{
    return lookLeft<PropertyCarrier>(s, QYEnumerateAttributeName, index, nullptr);
}

// Gives null at the end of the text even when the last character is linked.
core::Ref<Link> linkAtIndex(const core::AttributedString &s, qsizetype index)
{
    return lookLeft<Link>(s, QYLinkAttributeName, index, nullptr);
}

core::Ref<PropertyCarrier>
emphasisCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                            core::Range *range)
{
    return lookLeft<PropertyCarrier>(s, QYEmphasisAttributeName, index, range);
}

core::Ref<PropertyCarrier>
theoremCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                           core::Range *range)
{
    // Unlike the others, no theorem is found at the insertion point behind the text.
    if (index >= s.length())
        return {};
    // A negative index passes the check above and becomes null in lookLeftIndex.
    return lookLeft<PropertyCarrier>(s, QYTheoremAttributeName, index, range);
}

core::Ref<PropertyCarrier>
formulaCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                           core::Range *range)
{
    return lookLeft<PropertyCarrier>(s, QYFormulaAttributeName, index, range);
}

core::Ref<PropertyCarrier>
figureCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                          core::Range *range)
{
    return lookLeft<PropertyCarrier>(s, QYFigureAttributeName, index, range);
}

core::Ref<PropertyCarrier>
wrapperCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                           core::Range *range)
{
    return lookLeft<PropertyCarrier>(s, QYWrapperAttributeName, index, range);
}

core::Ref<PropertyCarrier>
enumerateCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                             core::Range *range)
{
    return lookLeft<PropertyCarrier>(s, QYEnumerateAttributeName, index, range);
}

core::Ref<Link> linkAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                                 core::Range *range)
{
    return lookLeft<Link>(s, QYLinkAttributeName, index, range);
}

// An insertion point behind the text still counts as inside the last character's body.
core::Ref<Body> bodyAtIndex(const core::AttributedString &s, qsizetype index)
{
    return core::cast<Body>(trailing(s, QYBodyAttributeName, index, nullptr, whole(s)));
}

core::Ref<Body> bodyAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                                 core::Range *range)
{
    return core::cast<Body>(trailing(s, QYBodyAttributeName, index, range, whole(s)));
}

core::Ref<Section> sectionAtIndex(const core::AttributedString &s, qsizetype index)
{
    return core::cast<Section>(trailing(s, QYSectionAttributeName, index, nullptr, whole(s)));
}

core::Ref<Section> sectionAtIndexLongestEffectiveRange(const core::AttributedString &s,
                                                       qsizetype index, core::Range *range)
{
    return sectionAtIndexLongestEffectiveRangeInRange(s, index, range, whole(s));
}

// The limit cuts the reported run: a section over 0 to 19 with the limit {5, 10} is reported as
// {5, 10}. At the end of the text the character read is n - 1, so the limit has to contain that
// one.
core::Ref<Section> sectionAtIndexLongestEffectiveRangeInRange(const core::AttributedString &s,
                                                              qsizetype index, core::Range *range,
                                                              core::Range limit)
{
    return core::cast<Section>(trailing(s, QYSectionAttributeName, index, range, limit));
}

// Only the presence of the attribute counts, so a title of level 0 is a title as well. The end of
// the text takes the last character's answer, unlike in the variants with a range.
bool sectionTitleAtIndex(const core::AttributedString &s, qsizetype index)
{
    return bool(trailing(s, QYSectionTitleAttributeName, index, nullptr, whole(s)));
}

bool sectionTitleAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                              core::Range *range)
{
    return sectionTitleAtIndexLongestEffectiveRangeInRange(s, index, range, whole(s));
}

bool sectionTitleAtIndexLongestEffectiveRangeInRange(const core::AttributedString &s,
                                                     qsizetype index, core::Range *range,
                                                     core::Range limit)
{
    // The insertion point behind the text is refused here, so a title does not reach past its last
    // character.
    if (index < 0 || index >= s.length())
        return false;
    // The run goes into a local first, so the caller's range changes only when a title is found.
    core::Range found;
    if (!s.attributeAtIndexLongestEffectiveRangeInRange(QYSectionTitleAttributeName, index, &found,
                                                        limit))
        return false;
    if (range)
        *range = found;
    return true;
}

// True when the value at the start of the range runs on exactly to the range's end. With emphasis
// on characters 2 to 7, the range {4, 4} passes, since both end at 8, and {4, 3} does not, since
// the run goes on.
bool lastCharacterInRangeAttributeNameAttribute(const core::AttributedString &s, core::Range range,
                                                const QString &name, core::Id *value)
{
    core::Range run;
    // The lookup follows the look-left rule, so an empty range at the end of the text can succeed
    // through the last character, though not for a link or attachment.
    const core::Id found = attributeAtIndexLongestEffectiveRange(s, name, range.location, &run);
    if (!found || run.max() != range.max())
        return false;
    // The value is handed out only on success; otherwise the caller's variable keeps what it held.
    if (value)
        *value = found;
    return true;
}

} // namespace tessaline
