#pragma once

// LaTeX source from a woken body text: control characters escaped, formulas, figures,
// emphases, theorems, section titles, links and lists replaced by their LaTeX, line breaks
// turned into LaTeX breaks, the remaining characters converted. The receiver is never
// changed; the walk never fails: characters it cannot write become spaces and are reported
// once, in the error manager's messages.
#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace tessaline {

class LaTeXGeneratorProtocol;
class Section;

// The generator is told the figure files, cited entries and sections written.
[[nodiscard]] TESSALINE_EXPORT QString latexRepresentationWithLaTeXGenerator(
    const core::AttributedString &s, LaTeXGeneratorProtocol &generator);
// The section's text at level 0 with its subsections, without its own title.
[[nodiscard]] TESSALINE_EXPORT QString
latexRepresentationWithLaTeXGenerator(Section &section, LaTeXGeneratorProtocol &generator);

// "\section", "\subsection", "\subsubsection" for 1 to 3; "\paragraph" for any other level.
[[nodiscard]] TESSALINE_EXPORT QString latexSectionTagForLevel(unsigned level);
// YES where the character (look-left rule) is raw LaTeX, a list or a theorem; NO at or behind
// the end.
[[nodiscard]] TESSALINE_EXPORT bool latexStructureAtIndex(const core::AttributedString &s,
                                                          qsizetype index);
// Escapes the LaTeX control characters in place, except inside raw LaTeX; answers the text.
TESSALINE_EXPORT core::MutableAttributedString &
replaceControlCharactersForLateX(core::MutableAttributedString &s);

} // namespace tessaline
