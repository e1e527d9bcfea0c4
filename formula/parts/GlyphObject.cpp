/*
 * Places single glyphs and draws them on the current graphics context. A glyph object keeps its
 * ink box from when the font or glyph is set; placementRect() shifts that box by the location, and
 * drawGlyphObjects() joins the shifted boxes to decide whether the shared origin may be rounded
 * before drawFromOrigin() shows each glyph. Without a font or a current context, drawing does
 * nothing.
 */
#include "GlyphObject.h"

#include <platform/ui/graphics/Canvas.h>
#include <platform/ui/graphics/GraphicsContext.h>

#include <platform/core/runtime/Class.h>

#include <cmath>

namespace tessaline {

CORE_DEFINE_CLASS(GlyphObject, core::Object, "GlyphObject") {}

GlyphObject::GlyphObject(core::Ref<ui::Font> font, ui::Glyph glyph)
{
    setFontGlyph(std::move(font), glyph);
}

void GlyphObject::setFontGlyph(core::Ref<ui::Font> font, ui::Glyph glyph)
{
    _glyphs = glyph;
    _font = std::move(font);
    _ink = _font ? FloatRect::fromRect(_font->boundingRectForGlyph(_glyphs)) : FloatRect();
}

FloatRect GlyphObject::boundingRect() const
{
    return _ink;
}

FloatRect GlyphObject::placementRect() const
{
    return boundingRect().offsetBy(_loc.x, _loc.y);
}

void GlyphObject::drawWithFrameInView(const FloatRect &frame) const
{
    ui::GraphicsContext *context = ui::GraphicsContext::currentContext();
    if (!_font || !context)
        return;
    const float x = std::ceil(frame.origin.x + _loc.x);
    // Location y runs up and the view runs down: frame y 10, height 20 and location y 5 give 25.
    const float y = std::ceil(frame.origin.y + frame.size.height - _loc.y);
    context->canvas().showGlyph(_font, _glyphs, {double(x), double(y)});
}

void GlyphObject::drawFromOrigin(FloatPoint origin) const
{
    ui::GraphicsContext *context = ui::GraphicsContext::currentContext();
    if (!_font || !context)
        return;
    context->canvas().showGlyph(_font, _glyphs,
                                {double(origin.x + _loc.x), double(origin.y - _loc.y)});
}

void drawGlyphObjects(const std::vector<core::Ref<GlyphObject>> &glyphs, const FloatRect &frame)
{
    if (glyphs.empty())
        return;
    FloatRect ink; // y upward from the frame's bottom edge
    bool any = false;
    for (const core::Ref<GlyphObject> &glyph : glyphs) {
        const FloatRect placed = glyph->placementRect();
        // Glyphs without ink have no say in the rounding but are still drawn below.
        if (placed.size.width <= 0 || placed.size.height <= 0)
            continue;
        ink = any ? ink.unionRect(placed) : placed;
        any = true;
    }
    // Rounded where that keeps the ink inside the frame (a hair's tolerance for the floats).
    constexpr float hair = 1e-3f;
    FloatPoint origin{frame.origin.x, frame.maxY()};
    const float x = std::round(origin.x);
    // With the frame at x = 10.4 and ink starting at 0.2, rounding to 10 would put ink at 10.2,
    // outside the frame, so the origin stays at 10.4.
    if (!any || (x + ink.minX() >= frame.minX() - hair && x + ink.maxX() <= frame.maxX() + hair))
        origin.x = x;
    const float y = std::round(origin.y);
    // Ink maxY is the upper edge, hence the subtraction.
    if (!any || (y - ink.maxY() >= frame.minY() - hair && y - ink.minY() <= frame.maxY() + hair))
        origin.y = y;
    for (const core::Ref<GlyphObject> &glyph : glyphs)
        glyph->drawFromOrigin(origin);
}

QString GlyphObject::description() const
{
    return core::Object::description() + QLatin1Char(' ') + _loc.toString();
}

} // namespace tessaline
