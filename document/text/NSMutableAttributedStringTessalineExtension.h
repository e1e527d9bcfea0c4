#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace tessaline {

// Small edits of a woken text. New characters take the attributes of the first character
// they replace (of the character before them when inserted), as every replacement does.

// Replaces every character by the string.
TESSALINE_EXPORT void setString(core::MutableAttributedString &s, const QString &string);
// Inserts the string at the index (at most the length).
TESSALINE_EXPORT void insertStringAtIndex(core::MutableAttributedString &s, const QString &string,
                                          qsizetype index);
// The characters from 0 to the index, with their attributes.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::AttributedString>
attributedSubstringToIndex(const core::AttributedString &s, qsizetype index);

} // namespace tessaline
