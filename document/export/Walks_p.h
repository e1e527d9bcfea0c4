#pragma once

// What the LaTeX and HTML walks share: their passes, the finishing of the plain text and the
// figure lines. Each pass takes the working text and answers the next one.
#include <platform/core/runtime/Ref.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Geometry.h>

#include <QString>

#include <vector>

namespace tessaline {
class FigureCarrier;
class HTMLGeneratorProtocol;
class LaTeXGeneratorProtocol;
} // namespace tessaline

namespace tessaline::exporting {

class WorkingText;

using Text = core::Ref<core::MutableAttributedString>;

// YES for an emphasis carrier holding raw LaTeX.
[[nodiscard]] bool isLatexEmphasis(const core::Id &carrier);

// The figure carriers of a working line: its attachment stretches whose attachment is exactly
// a figure carrier, in order.
[[nodiscard]] std::vector<FigureCarrier *> figureCarriersOfLine(const WorkingText &w,
                                                                core::Range line);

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
