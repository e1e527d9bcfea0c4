#pragma once

// Section texts with every construct the walks write, for the LaTeX runs, the HTML page and
// the cost of writing a book: about a page per section of five paragraphs with inline formulas
// and special characters, a display formula (numbered in every other section), a line of
// words with a display formula in every fourth, an equation array of three lines in every
// tenth, a captioned figure in every third (alternately placed "H"), citations with notes
// (two adjacent in every fifth), references to a section, a formula and a figure, and a
// footnote in every fifth. Rows are inserted into the sections' context, not saved.
#include <platform/core/runtime/Ref.h>

#include <QByteArray>
#include <QString>

#include <vector>

namespace keelstone {
class FBEditingContext;
}
namespace tessaline {
class Section;
}

namespace exporttest {

// A one-page PDF of 20 x 10 points, and the same box as EPS.
[[nodiscard]] QByteArray pdfFigureFile();
[[nodiscard]] QByteArray epsFigureFile();

// Gives each section's body its text (the sections in writing order).
void fillSectionTexts(keelstone::FBEditingContext &context,
                      const std::vector<core::Ref<tessaline::Section>> &sections);

// The sections of a document or section below it, depth first in "sortIndex" order.
[[nodiscard]] std::vector<core::Ref<tessaline::Section>> sectionsBelow(tessaline::Section &section);

} // namespace exporttest
