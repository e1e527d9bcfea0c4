#pragma once

#include "Font.h"

#include <platform/core/runtime/Ref.h>

#include <QColor>
#include <QGlyphRun>

#include <vector>

class QPainter;

namespace core {
class AttributedString;
}

namespace ui {

// Text laid out for the string drawing: glyphs from the glyph generator (one per UTF-16
// unit, font repair, no kerning), one line per paragraph, lines broken at the allowed
// places when a width is given. A paragraph with right-to-left or joining text is laid out
// by Qt's text layout over the same fonts: its other characters keep their glyphs at the
// places Qt gives them, and the shaped ones are Qt's glyph runs. Coordinates from the
// top-left corner, y downward.
struct TextLayout
{
    struct Placed
    {
        const Font *font; // not owned: the layout's fonts hold it
        Glyph glyph;
        double x;
        QColor colour;
    };
    struct Shaped
    {
        QGlyphRun run; // positions from the layout's top-left corner
        QColor colour;
    };
    struct Line
    {
        double top = 0;
        double baseline = 0;
        double height = 0;
        double width = 0;
        std::vector<Placed> glyphs;
        std::vector<Shaped> shaped;
    };

    std::vector<Line> lines;
    double width = 0;
    double height = 0;
    std::vector<core::Ref<Font>> fonts;

    // wrapWidth 0 or less: no wrapping. Colours from the foreground colour attribute
    // (black where there is none), fonts from the font attribute (the user font).
    static TextLayout layout(const core::AttributedString &string, double wrapWidth);
    // Draws the glyphs, origin at the layout's top-left corner, y downward.
    void draw(QPainter &painter) const;
};

} // namespace ui
