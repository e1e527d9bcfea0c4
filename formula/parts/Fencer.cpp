#include "Fencer.h"

#include "GlyphObject.h"
#include "SchemePart.h"

#include <platform/core/runtime/Class.h>

#include <cmath>

namespace tessaline {

CORE_DEFINE_CLASS(Fencer, core::Object, "Fencer") {}

namespace {

// Per style: left top, middle, bottom; right top, middle, bottom.
constexpr ui::Glyph pieces[4][6] = {
    {168, 171, 170, 172, 171, 174},
    {163, 178, 164, 165, 180, 166},
    {149, 179, 150, 151, 181, 152},
    {171, 171, 171, 171, 171, 171},
};

} // namespace

ui::Glyph Fencer::piece(int column) const
{
    return _style >= 0 && _style < 4 ? pieces[_style][column] : 0;
}

ui::Glyph Fencer::leftTopGlyph() const
{
    return piece(0);
}

ui::Glyph Fencer::leftMiddleGlyph() const
{
    return piece(1);
}

ui::Glyph Fencer::leftBottomGlyph() const
{
    return piece(2);
}

ui::Glyph Fencer::rightTopGlyph() const
{
    return piece(3);
}

ui::Glyph Fencer::rightMiddleGlyph() const
{
    return piece(4);
}

ui::Glyph Fencer::rightBottomGlyph() const
{
    return piece(5);
}

void Fencer::correctSizeForPartWithSize(SchemePart &part, FloatSize size) const
{
    const float m = 0.5f * part.defaultFontSize();
    const float w = size.width;
    const float h = size.height;
    part.setSize({w + 2 * m, h});
    part.translateXByYBy(m, 0);
    if (h <= 0)
        return;
    const core::Ref<ui::Font> font = part.symbolFont();
    const float a = font ? float(font->ascender()) : 0.0f;
    const float d = font ? float(font->descender()) : 0.0f;
    // Worked out downward from the top edge (the upper pieces' baselines at the ascender,
    // the lower ones' at the height plus the descender) and stored upward from the bottom
    // edge, as glyph objects are drawn.
    auto place = [&](ui::Glyph glyph, float x, float yDown) {
        auto object = core::make<GlyphObject>(font, glyph);
        object->setLocation({x, h - yDown});
        part.addGlyphObject(object);
        return object;
    };
    const float right = std::ceil(m + w);
    const auto leftTop = place(leftTopGlyph(), 0, a);
    const auto leftBottom = place(leftBottomGlyph(), 0, h + d);
    const auto rightTop = place(rightTopGlyph(), right, a);
    const auto rightBottom = place(rightBottomGlyph(), right, h + d);
    addGlyphsToPartBetweenTopGlyphBottomGlyph(leftMiddleGlyph(), part, *leftTop, *leftBottom);
    addGlyphsToPartBetweenTopGlyphBottomGlyph(rightMiddleGlyph(), part, *rightTop, *rightBottom);
}

void Fencer::addGlyphsToPartBetweenTopGlyphBottomGlyph(ui::Glyph glyph, SchemePart &part,
                                                       const GlyphObject &top,
                                                       const GlyphObject &bottom) const
{
    const core::Ref<ui::Font> font = part.symbolFont();
    const FloatRect ink = GlyphObject(font, glyph).boundingRect();
    if (ink.height() <= 0)
        return;
    // Upward: from the upper piece's lower ink edge down to the lower piece's upper one.
    const float x = top.location().x;
    float start = top.placementRect().minY();
    const float end = bottom.placementRect().maxY();
    while (start > end) {
        float y = start - ink.maxY();
        if (y + ink.minY() < end)
            y = end - ink.minY();
        auto object = core::make<GlyphObject>(font, glyph);
        object->setLocation({x, y});
        part.addGlyphObject(object);
        start = y + ink.minY();
    }
}

} // namespace tessaline
