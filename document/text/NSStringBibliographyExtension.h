#pragma once

#include <formula/TessalineExport.h>

#include <QString>

namespace tessaline {

// Tests on the name of a bibliography style, without its extension, that decide the citation
// commands of a LaTeX export.

// "apacite".
[[nodiscard]] TESSALINE_EXPORT bool isApaciteStyle(const QString &style);
// "plainnat", "unsrtnat", "abbrvnat" or "natbib".
[[nodiscard]] TESSALINE_EXPORT bool isNaturalStyle(const QString &style);

} // namespace tessaline
