#pragma once

#include <formula/TessalineExport.h>

#include <QString>

namespace tessaline {

// The text read as a hexadecimal number: leading blanks skipped, an optional "0x"; a value
// too large for 32 bits gives the largest one. 0 when the text does not begin with a
// hexadecimal digit. Stroke codes take the low 16 bits.
[[nodiscard]] TESSALINE_EXPORT unsigned intFromHexRepresentation(const QString &text);

} // namespace tessaline
