#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/values/Geometry.h>

#include <QString>

namespace keelstone {

// Conversion of texts for HTML output: markup characters escaped, Latin-1 signs and the
// German letters with diaeresis or sharp s written as named character references. Other
// characters pass unchanged; the page's encoding carries them.

// The markup characters replaced, then the character table applied.
[[nodiscard]] KEELSTONE_EXPORT QString htmlRepresentation(const QString &s);

// The range of the first character within `range` that the markup table (the character
// table) holds, Range::notFound() when none; its replacement through `replacement` when
// found and given.
[[nodiscard]] KEELSTONE_EXPORT core::Range
rangeOfControlCharacterWithHTMLReplacement(const QString &s, QString *replacement,
                                           core::Range range);
[[nodiscard]] KEELSTONE_EXPORT core::Range
rangeOfUnicodeWithHTMLReplacement(const QString &s, QString *replacement, core::Range range);

// In place; each answers its argument. Inserted references are never searched again.
KEELSTONE_EXPORT QString &replaceControlCharactersForHTML(QString &s);
KEELSTONE_EXPORT QString &replaceUnicodesForHTML(QString &s);

} // namespace keelstone
