#pragma once

// Bringing a woken or edited body text back into a consistent state: which formulas stand in
// the running text and which on lines of their own, centred display lines and equation
// arrays aligned at their comparison signs, the labels of numbered display formulas, carrier
// attributes that spread onto plain characters or line feeds, and the font and colour every
// character gets from its title level, link, emphasis or theorem. All change the text in place.
#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/values/Geometry.h>

#include <QString>

namespace tessaline {

class CountCenter;

// What adjusts a font description ("QYFontAttributeName", "QYFontAttributeSize",
// "QYFontAttributeForegroundColor") for the text under its attribute: emphases and theorems.
class TESSALINE_EXPORT FontAttributesProtocol
{
public:
    virtual ~FontAttributesProtocol();
    virtual void setFontAttributesAttributeSize(const core::Ref<core::MutableDictionary> &font,
                                                const QString &attribute, double size) = 0;
};

// With the count centre of the document owning the section at the range's start.
TESSALINE_EXPORT void fixPropertyAttributesInRange(core::MutableAttributedString &s,
                                                   core::Range range);
// The whole normalisation of the range.
TESSALINE_EXPORT void fixPropertyAttributesInRangeCountCenter(core::MutableAttributedString &s,
                                                              core::Range range,
                                                              CountCenter *countCenter);
// Formula and wrapper attributes off plain characters.
TESSALINE_EXPORT void fixTextAttributesInRange(core::MutableAttributedString &s, core::Range range);
// Formula and figure attributes off line feeds; no paragraph style on an empty line.
TESSALINE_EXPORT void fixLinefeedAttributesInRange(core::MutableAttributedString &s,
                                                   core::Range range);
// Each formula learns whether it stands in the running text, and the font around it.
TESSALINE_EXPORT void fixFormulaAttributesInRange(core::MutableAttributedString &s,
                                                  core::Range range);
// Display lines centred, lines of formulas alone marked as equation arrays.
TESSALINE_EXPORT void fixFormulaStyleAttributesInRange(core::MutableAttributedString &s,
                                                       core::Range range);
// Aligns and numbers the equation arrays the range meets; answers the range covered.
TESSALINE_EXPORT core::Range
fixFormulaAlignmentsInRangeConstructive(core::MutableAttributedString &s, core::Range range,
                                        bool constructive);
TESSALINE_EXPORT core::Range
fixFormulaAlignmentsAtIndexConstructive(core::MutableAttributedString &s, qsizetype index,
                                        bool constructive);
// 0 to 4: the shape of the line holding the index (2: a formula alone, 4: a formula and a tab).
[[nodiscard]] TESSALINE_EXPORT int lineTypeAtIndex(const core::AttributedString &s,
                                                   qsizetype index);
// Labels put behind numbered formulas alone on their lines and taken from all others; the
// inserted text's range (location NotFound without one) goes to editedRange.
TESSALINE_EXPORT void fixFormulaLabelsInRangeEditedRange(core::MutableAttributedString &s,
                                                         core::Range range,
                                                         core::Range *editedRange);
// The font (and colour) for text with those attributes at the index.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Dictionary>
fontAttributesForAttributesAtIndex(const core::AttributedString &s,
                                   const core::Ref<core::Dictionary> &attributes, qsizetype index);
TESSALINE_EXPORT void fixFontAttributesInRange(core::MutableAttributedString &s, core::Range range);
// Adds the font dictionary, taking away colours it does not name.
TESSALINE_EXPORT void setFontAttributesRange(core::MutableAttributedString &s,
                                             const core::Ref<core::Dictionary> &font,
                                             core::Range range);
TESSALINE_EXPORT void highlightSectionTitles(core::MutableAttributedString &s);
TESSALINE_EXPORT void dehighlightSectionTitles(core::MutableAttributedString &s);

} // namespace tessaline
