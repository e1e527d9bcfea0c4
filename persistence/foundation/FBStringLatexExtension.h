#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/values/Geometry.h>

#include <QString>

#include <optional>

namespace keelstone {

// Conversion of texts for LaTeX output and back. Text mode writes mathematical symbols
// between dollar signs; math mode (inside formulas) writes them bare. The tables are built
// once per process on first use.

// latexRepresentation(s, true).
[[nodiscard]] KEELSTONE_EXPORT QString latexRepresentation(const QString &s);
// The control characters escaped, then the Unicode characters replaced for the mode.
[[nodiscard]] KEELSTONE_EXPORT QString latexRepresentation(const QString &s, bool textMode);

// The range of the first character within `range` that the control-character table
// (the Unicode-to-LaTeX table) holds, Range::notFound() when none; its replacement through
// `replacement` when one is found and the pointer is given.
[[nodiscard]] KEELSTONE_EXPORT core::Range
rangeOfControlCharacterWithLaTeXReplacement(const QString &s, QString *replacement,
                                            core::Range range);
[[nodiscard]] KEELSTONE_EXPORT core::Range rangeOfUnicodeWithLaTeXReplacement(const QString &s,
                                                                              QString *replacement,
                                                                              core::Range range,
                                                                              bool textMode);
// The Unicode-to-LaTeX table for the mode: one-character text -> replacement. A new
// dictionary on every call.
[[nodiscard]] core::Ref<core::MutableDictionary>
    KEELSTONE_EXPORT replacementDicForUnicodeTranslationForText(bool textMode);

// In place; each answers its argument. Inserted replacements are never searched again.
KEELSTONE_EXPORT QString &replaceControlCharactersForLateX(QString &s);
KEELSTONE_EXPORT QString &replaceUnicodesForLaTeX(QString &s);
KEELSTONE_EXPORT QString &replaceUnicodesForLaTeX(QString &s, bool textMode);

// "\" followed by the text.
[[nodiscard]] KEELSTONE_EXPORT QString prefixedWithBackSlash(const QString &s);
// LaTeX accent forms (as BibTeX fields hold them) turned back into characters, then
// braced single capitals unbraced.
[[nodiscard]] KEELSTONE_EXPORT QString stringFromLatexRepresentation(const QString &s);

// The content of the first braced group with doubled outer braces stripped; nothing
// when the text holds no "{" or the group is not closed (`range`, the group with its
// braces, is then left alone).
[[nodiscard]] KEELSTONE_EXPORT std::optional<QString> stringBetweenBraces(const QString &s);
[[nodiscard]] KEELSTONE_EXPORT std::optional<QString>
stringBetweenBracesInRange(const QString &s, core::Range *range);
// The same from the first "{" at or after `from`, on a view: a scan over a long text costs
// only the group, never a copy of the rest.
[[nodiscard]] KEELSTONE_EXPORT std::optional<QString>
stringBetweenBracesFromIndex(QStringView s, qsizetype from, core::Range *range);
// Upper-case letters outside $...$ put between braces, the first character excepted.
[[nodiscard]] KEELSTONE_EXPORT QString stringAfterEmbracingUppercaseCharacters(const QString &s);
// "{X}" for a single upper-case letter X becomes "X".
[[nodiscard]] KEELSTONE_EXPORT QString
stringAfterRemovingEmbracesFromUppercaseCharacters(const QString &s);

} // namespace keelstone
