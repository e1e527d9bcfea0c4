#pragma once

#include <formula/TessalineExport.h>

namespace core {
class MutableAttributedString;
}

namespace tessaline {

class TextPart;

// Gives a text the fonts of a text part: the part's font over the whole text, then the
// platform's font repair over it (characters the font lacks get a repair face). An empty
// text stays as it is.
TESSALINE_EXPORT void updateAttributesForPart(core::MutableAttributedString &string,
                                              const TextPart &part);

} // namespace tessaline
