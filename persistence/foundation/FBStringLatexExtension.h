#pragma once

#include <platform/core/Fwd.h>

#include <QString>

#include <optional>

namespace keelstone {

// Conversion of texts for LaTeX output and back. Text mode writes mathematical symbols
// between dollar signs; math mode (inside formulas) writes them bare. The tables are built
// once per process on first use.

// latexRepresentation(s, true).
[[nodiscard]] QString latexRepresentation(const QString &s);
// The control characters escaped, then the Unicode characters replaced for the mode.
[[nodiscard]] QString latexRepresentation(const QString &s, bool textMode);

// The position of the first character in [from, to) that the control-character table
// (the Unicode-to-LaTeX table) holds, or -1; its replacement through `replacement` when
// one is found and the pointer is given.
[[nodiscard]] qsizetype rangeOfControlCharacterWithLaTeXReplacement(const QString &s,
                                                                    QString *replacement,
                                                                    qsizetype from, qsizetype to);
[[nodiscard]] qsizetype rangeOfUnicodeWithLaTeXReplacement(const QString &s, QString *replacement,
                                                           qsizetype from, qsizetype to,
                                                           bool textMode);
// The Unicode-to-LaTeX table for the mode: one-character text -> replacement. A new
// dictionary on every call.
[[nodiscard]] core::Ref<core::MutableDictionary> replacementDicForUnicodeTranslationForText(bool textMode);

// In place; each answers its argument. Inserted replacements are never searched again.
QString &replaceControlCharactersForLateX(QString &s);
QString &replaceUnicodesForLaTeX(QString &s);
QString &replaceUnicodesForLaTeX(QString &s, bool textMode);

// "\" followed by the text.
[[nodiscard]] QString prefixedWithBackSlash(const QString &s);
// LaTeX accent forms (as BibTeX fields hold them) turned back into characters, then
// braced single capitals unbraced.
[[nodiscard]] QString stringFromLatexRepresentation(const QString &s);

// The position and length of a braced group, braces included.
struct BraceRange
{
    qsizetype location = -1;
    qsizetype length = 0;
};
// The content of the first braced group with doubled outer braces stripped; nothing
// when the text holds no "{" or the group is not closed (`range` is then left alone).
[[nodiscard]] std::optional<QString> stringBetweenBraces(const QString &s);
[[nodiscard]] std::optional<QString> stringBetweenBracesInRange(const QString &s, BraceRange *range);
// Upper-case letters outside $...$ put between braces, the first character excepted.
[[nodiscard]] QString stringAfterEmbracingUppercaseCharacters(const QString &s);
// "{X}" for a single upper-case letter X becomes "X".
[[nodiscard]] QString stringAfterRemovingEmbracesFromUppercaseCharacters(const QString &s);

} // namespace keelstone
