#pragma once

// The generated content documents (document/testing/ContentFixtures.h) with what the writing
// tools must meet besides: figures numbered for the page, every other one placed "H" (so the float
// package restyles the figure float), a reference to every figure, notes on the citations, and
// LaTeX's special characters in plain text. Rows are inserted into the sections' context, not
// saved.
#include <platform/core/runtime/Ref.h>

#include <vector>

namespace keelstone {
class FBEditingContext;
}
namespace tessaline {
class Document;
class Section;
} // namespace tessaline

namespace exporttest {

// The additions over the sections' generated texts.
void addExportConstructs(keelstone::FBEditingContext &context,
                         const std::vector<core::Ref<tessaline::Section>> &sections);
// A generated document of that many sections with the additions; nil as the generator.
[[nodiscard]] core::Ref<tessaline::Document>
makeExportDocument(keelstone::FBEditingContext &context, int sections);

} // namespace exporttest
