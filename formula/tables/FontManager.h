#pragma once

#include <formula/TessalineExport.h>

namespace ui {
class Font;
}

namespace tessaline {

// Per-face corrections of the distance from a font's baseline to its top.
class TESSALINE_EXPORT FontManager
{
public:
    FontManager() = delete;

    // The font's ascender (points) times the factor stored for its name: 1.35 for
    // "Georgia-Italic" and "Georgia-BoldItalic", 1.05 for "LucidaGrande", 1 for any other.
    [[nodiscard]] static double baselineToTopOffsetForFont(const ui::Font &font);
};

} // namespace tessaline
