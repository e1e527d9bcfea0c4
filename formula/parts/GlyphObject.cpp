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
    const float y = std::ceil(frame.origin.y + frame.size.height - _loc.y);
    context->canvas().showGlyph(_font, _glyphs, {double(x), double(y)});
}

QString GlyphObject::description() const
{
    return core::Object::description() + QLatin1Char(' ') + _loc.toString();
}

} // namespace tessaline
