#pragma once

// What the LaTeX and HTML walks share: their passes, the finishing of the plain text and the
// figure lines. Each pass takes the working text and answers the next one.
#include <platform/core/runtime/Ref.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Geometry.h>

#include <QString>

#include <functional>
#include <vector>

namespace tessaline {
class FigureCarrier;
class HTMLGeneratorProtocol;
class LaTeXGeneratorProtocol;
} // namespace tessaline

namespace tessaline::exporting {

class WorkingText;

using Text = core::Ref<core::MutableAttributedString>;

// Step 1 of both walks: each character the finder names (Keelstone's LaTeX or HTML search)
// replaced by its replacement, except inside raw LaTeX when `rawLatexStays`.
using ControlCharacterFinder = core::Range (*)(const QString &, QString *, core::Range);
[[nodiscard]] Text escapeControlCharacters(const core::AttributedString &text,
                                           ControlCharacterFinder find, bool rawLatexStays);
// The escaped text taken into the receiver (left alone when nothing changed).
core::MutableAttributedString &takeEscaped(core::MutableAttributedString &s, const Text &escaped);

// YES for an emphasis carrier holding raw LaTeX.
[[nodiscard]] bool isLatexEmphasis(const core::Id &carrier);

// Step 4 of both walks: a line holding nothing but at least `smallestGroup` figures (its
// attachment stretches whose attachment is exactly a figure carrier) becomes `group` of them;
// any other figure becomes `single`.
[[nodiscard]] Text
figurePass(const core::AttributedString &text, size_t smallestGroup,
           const std::function<QString(const std::vector<FigureCarrier *> &)> &group,
           const std::function<QString(FigureCarrier &)> &single);

// Every stretch of the carrier attribute replaced by the carrier's own LaTeX or HTML.
[[nodiscard]] Text carrierPass(const core::AttributedString &text, const QString &name,
                               LaTeXGeneratorProtocol *latex, HTMLGeneratorProtocol *html);

[[nodiscard]] Text latexFormulaPass(const core::AttributedString &text);
[[nodiscard]] Text latexFigurePass(const core::AttributedString &text,
                                   LaTeXGeneratorProtocol &generator, const QString &extension);
[[nodiscard]] Text latexLineBreakPass(const core::AttributedString &text);

// The characters outside U+0020 to U+007F (line feeds and carriage returns kept) replaced by a
// space (LaTeX) or deleted (HTML), and reported once each in the error manager.
void replaceUnknownCharacters(QString &text, bool bySpace);

} // namespace tessaline::exporting
