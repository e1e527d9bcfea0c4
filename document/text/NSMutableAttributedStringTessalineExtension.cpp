/*
 * Expresses replacing a whole text, inserting into it and copying its beginning as single range
 * operations on the platform's attributed string, which itself decides the attributes of new
 * characters.
 */
#include "NSMutableAttributedStringTessalineExtension.h"

#include <platform/core/text/AttributedString.h>

namespace tessaline {

void setString(core::MutableAttributedString &s, const QString &string)
{
    s.replaceCharactersInRange(core::Range(0, s.length()), string);
}

void insertStringAtIndex(core::MutableAttributedString &s, const QString &string, qsizetype index)
{
    // A range of length 0 removes nothing.
    s.replaceCharactersInRange(core::Range(index, 0), string);
}

core::Ref<core::AttributedString> attributedSubstringToIndex(const core::AttributedString &s,
                                                             qsizetype index)
{
    return s.attributedSubstringFromRange(core::Range(0, index));
}

} // namespace tessaline
