#pragma once

#include <QString>

namespace keelstone {

// Conversion of texts for HTML output: markup characters escaped, Latin-1 signs and the
// German letters with diaeresis or sharp s written as named character references. Other
// characters pass unchanged; the page's encoding carries them.

// The markup characters replaced, then the character table applied.
[[nodiscard]] QString htmlRepresentation(const QString &s);

// The position of the first character in [from, to) that the markup table (the character
// table) holds, or -1; its replacement through `replacement` when found and given.
[[nodiscard]] qsizetype rangeOfControlCharacterWithHTMLReplacement(const QString &s,
                                                                   QString *replacement,
                                                                   qsizetype from, qsizetype to);
[[nodiscard]] qsizetype rangeOfUnicodeWithHTMLReplacement(const QString &s, QString *replacement,
                                                          qsizetype from, qsizetype to);

// In place; each answers its argument. Inserted references are never searched again.
QString &replaceControlCharactersForHTML(QString &s);
QString &replaceUnicodesForHTML(QString &s);

} // namespace keelstone
