#pragma once

#include <formula/TessalineExport.h>

#include "FloatGeometry.h"

#include <platform/ui/graphics/Font.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <vector>

namespace tessaline {

// One glyph of one font at a location. The location is the glyph's origin (its point on
// the baseline) measured from the bottom-left corner of the frame it is drawn in, x to the
// right and y upward; the bounding rectangle is the font's ink box of the glyph, relative
// to that origin, y upward. A glyph object without a font measures empty and draws nothing.
class TESSALINE_EXPORT GlyphObject : public core::Object
{
    CORE_OBJECT(GlyphObject)
public:
    GlyphObject() = default;
    // initWithFont:glyph:, at the zero point.
    GlyphObject(core::Ref<ui::Font> font, ui::Glyph glyph);

    [[nodiscard]] const core::Ref<ui::Font> &font() const { return _font; }
    // Another glyph in the same object (a layout that keeps its glyph objects). The ink box
    // is kept with the glyph, so that layout and drawing ask the font once.
    void setFontGlyph(core::Ref<ui::Font> font, ui::Glyph glyph);
    // The same with the ink box the caller already has from the font.
    void setFontGlyphInk(const core::Ref<ui::Font> &font, ui::Glyph glyph, const FloatRect &ink)
    {
        _glyphs = glyph;
        if (_font != font)
            _font = font;
        _ink = ink;
    }
    [[nodiscard]] ui::Glyph glyph() const { return _glyphs; }
    void setLocation(FloatPoint location) { _loc = location; }
    [[nodiscard]] FloatPoint location() const { return _loc; }
    [[nodiscard]] FloatRect boundingRect() const;
    // The bounding rectangle moved by the location.
    [[nodiscard]] FloatRect placementRect() const;

    // Shows the glyph, upright at the font's size, in the current fill colour, with its
    // origin at x = ceil(frame x + location x), y = ceil(frame y + frame height - location y)
    // of the flipped view.
    void drawWithFrameInView(const FloatRect &frame) const;

    // The object's own description, a blank and the location ("{2, 3}").
    QString description() const override;

    // Shows the glyph with its location measured from the origin (a point of the flipped
    // view, the bottom-left corner of the frame), unrounded.
    void drawFromOrigin(FloatPoint origin) const;

private:
    ui::Glyph _glyphs = 0;
    FloatPoint _loc;
    core::Ref<ui::Font> _font;
    FloatRect _ink; // the font's bounding rectangle of the glyph
};

// Draws the glyphs of one part (the pieces of a sign, the characters of a text) from one
// origin, the frame's bottom-left corner: pieces placed to abut join when drawn, where each
// glyph rounded on its own left gaps between them. The origin is rounded to whole points
// along each axis on which the glyphs' ink stays inside the frame after rounding.
TESSALINE_EXPORT void drawGlyphObjects(const std::vector<core::Ref<GlyphObject>> &glyphs,
                                       const FloatRect &frame);

} // namespace tessaline
