/*
 * Measures and draws plain and attributed strings. A plain string is first joined with its
 * attributes, so both kinds take the same way: through TextLayout for a size, through the canvas
 * of the current context for drawing. Nothing is kept between calls.
 */
#include "StringDrawing.h"

#include "Canvas.h"
#include "Font.h"
#include "GraphicsContext.h"
#include "TextLayout_p.h"

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>

namespace ui {

namespace {
core::Ref<core::AttributedString> attributed(const QString &string,
                                             const core::Ref<core::Dictionary> &attributes)
{
    return core::AttributedString::with(string, attributes);
}

// The canvas takes a Ref, while the callers here have only a plain reference, so a copy is made
// that a Ref can hold.
core::Ref<core::AttributedString> retained(const core::AttributedString &string)
{
    return core::cast<core::AttributedString>(string.copy());
}
} // namespace

core::Size sizeWithAttributes(const QString &string, const core::Ref<core::Dictionary> &attributes)
{
    if (string.isEmpty()) {
        // An empty text has no characters to carry the font: one line of the font given.
        core::Ref<Font> font =
            attributes ? core::cast<Font>(attributes->objectForKey(FontAttributeName)) : nullptr;
        // Without a font the empty text goes on to the layout, which gives its single line the
        // height of the user font.
        if (font)
            return {0, font->defaultLineHeightForFont()};
    }
    return size(*attributed(string, attributes));
}

void drawAtPointWithAttributes(const QString &string, core::Point point,
                               const core::Ref<core::Dictionary> &attributes)
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().drawString(attributed(string, attributes), point);
}

void drawInRectWithAttributes(const QString &string, const core::Rect &rect,
                              const core::Ref<core::Dictionary> &attributes)
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().drawStringInRect(attributed(string, attributes), rect);
}

core::Size size(const core::AttributedString &string)
{
    const TextLayout layout = TextLayout::layout(string, 0);
    return {layout.width, layout.height};
}

void drawAtPoint(const core::AttributedString &string, core::Point point)
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().drawString(retained(string), point);
}

void drawInRect(const core::AttributedString &string, const core::Rect &rect)
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().drawStringInRect(retained(string), rect);
}

} // namespace ui
