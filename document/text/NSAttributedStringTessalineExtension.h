#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/values/Geometry.h>

#include <QString>

namespace ui {
class TextAttachment;
}

namespace tessaline {

class Body;
class Link;
class PropertyCarrier;
class Section;

// The questions every part of the document model asks of a woken body text: which body,
// section, carrier or link lies at an index, whether it lies in a section title, where a
// paragraph starts and stops; and the fixed attributes of titles and plain text. Nothing here
// keeps state. Indexes beyond the text answer nil (NO); none of these raises.
//
// Two rules read the character at the end of the text (index n, the insertion point):
// - look-left (attributeAtIndex and the carrier and link look-ups built on it): the last
//   character answers, except for attachments and links, which end at their last character
//   (checkAttributeToLeftForAttributeName);
// - trailing (attributesAtIndex, body, section and title look-ups): the last character
//   answers, so the insertion point belongs to the body, section and title before it.

// 21 - 3 * level points: 21 at level 0, 18, 15, 12 ...; 0 at 7, -3 at 8.
[[nodiscard]] TESSALINE_EXPORT double fontSizeForTitleAtLevel(unsigned level);
// "QYSectionTitleAttributeName" -> the level; the title plays no part.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Dictionary>
attributesForTitleAtLevel(const QString &title, unsigned level);
// The platform's font attribute -> the user font at 12 points.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Dictionary> attributesForText();
// "tiff", "bmp", "gif", "jpg", "png" for the bitmap file types 0 to 4; nil otherwise.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::String> extensionForFileType(int type);

// Just behind the last line feed before the index; 0 when there is none.
[[nodiscard]] TESSALINE_EXPORT qsizetype paragraphStartForIndex(const core::AttributedString &s,
                                                                qsizetype index);
// The first line feed from the index on; the length when there is none.
[[nodiscard]] TESSALINE_EXPORT qsizetype paragraphStopForIndex(const core::AttributedString &s,
                                                               qsizetype index);
// The section at 0, or its parent when 0 lies in its title (nil for a top section).
[[nodiscard]] TESSALINE_EXPORT core::Ref<Section> anchorSection(const core::AttributedString &s);
// Trailing rule; nil for an empty text.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Dictionary>
attributesAtIndex(const core::AttributedString &s, qsizetype index);
// NO for the attachment and the link attribute, YES for every other name.
[[nodiscard]] TESSALINE_EXPORT bool checkAttributeToLeftForAttributeName(const QString &name);
// Look-left rule.
[[nodiscard]] TESSALINE_EXPORT core::Id attributeAtIndex(const core::AttributedString &s,
                                                         const QString &name, qsizetype index);
// The same value; *range (when given) receives its longest effective range in the whole text,
// and is left alone when the index is outside the rule.
[[nodiscard]] TESSALINE_EXPORT core::Id
attributeAtIndexLongestEffectiveRange(const core::AttributedString &s, const QString &name,
                                      qsizetype index, core::Range *range);
// The first run of the attachment attribute holding that very object; Range::notFound() when
// there is none.
[[nodiscard]] TESSALINE_EXPORT core::Range
rangeOfTextAttachment(const core::AttributedString &s, const ui::TextAttachment *attachment);
[[nodiscard]] TESSALINE_EXPORT core::Ref<ui::TextAttachment>
textAttachementAtIndex(const core::AttributedString &s, qsizetype index);

// The carriers and the link at an index (look-left rule), with their longest effective ranges.
// The theorem look-up with a range answers nil for every index at or behind the end.
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
emphasisCarrierAtIndex(const core::AttributedString &s, qsizetype index);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
theoremCarrierAtIndex(const core::AttributedString &s, qsizetype index);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
formulaCarrierAtIndex(const core::AttributedString &s, qsizetype index);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
figureCarrierAtIndex(const core::AttributedString &s, qsizetype index);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
wrapperCarrierAtIndex(const core::AttributedString &s, qsizetype index);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
enumerateCarrierAtIndex(const core::AttributedString &s, qsizetype index);
[[nodiscard]] TESSALINE_EXPORT core::Ref<Link> linkAtIndex(const core::AttributedString &s,
                                                           qsizetype index);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
emphasisCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                            core::Range *range);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
theoremCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                           core::Range *range);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
formulaCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                           core::Range *range);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
figureCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                          core::Range *range);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
wrapperCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                           core::Range *range);
[[nodiscard]] TESSALINE_EXPORT core::Ref<PropertyCarrier>
enumerateCarrierAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                             core::Range *range);
[[nodiscard]] TESSALINE_EXPORT core::Ref<Link>
linkAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                 core::Range *range);

// Body, section and title look-ups (trailing rule). The ranges are searched in the whole text,
// or within `limit`, which must hold the index the rule reads.
[[nodiscard]] TESSALINE_EXPORT core::Ref<Body> bodyAtIndex(const core::AttributedString &s,
                                                           qsizetype index);
[[nodiscard]] TESSALINE_EXPORT core::Ref<Body>
bodyAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                 core::Range *range);
[[nodiscard]] TESSALINE_EXPORT core::Ref<Section> sectionAtIndex(const core::AttributedString &s,
                                                                 qsizetype index);
[[nodiscard]] TESSALINE_EXPORT core::Ref<Section>
sectionAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                    core::Range *range);
[[nodiscard]] TESSALINE_EXPORT core::Ref<Section>
sectionAtIndexLongestEffectiveRangeInRange(const core::AttributedString &s, qsizetype index,
                                           core::Range *range, core::Range limit);
[[nodiscard]] TESSALINE_EXPORT bool sectionTitleAtIndex(const core::AttributedString &s,
                                                        qsizetype index);
// NO for every index at or behind the end.
[[nodiscard]] TESSALINE_EXPORT bool
sectionTitleAtIndexLongestEffectiveRange(const core::AttributedString &s, qsizetype index,
                                         core::Range *range);
[[nodiscard]] TESSALINE_EXPORT bool
sectionTitleAtIndexLongestEffectiveRangeInRange(const core::AttributedString &s, qsizetype index,
                                                core::Range *range, core::Range limit);

// YES when the attribute has a value at the range's start and that value's run ends exactly
// where the range ends; *value (when given) then receives it.
[[nodiscard]] TESSALINE_EXPORT bool
lastCharacterInRangeAttributeNameAttribute(const core::AttributedString &s, core::Range range,
                                           const QString &name, core::Id *value);

} // namespace tessaline
