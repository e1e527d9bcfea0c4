#pragma once

#include <platform/ui/UIExport.h>

#include "TextAttributes.h"

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>

namespace core {
class AttributedString;
class Dictionary;
} // namespace core

namespace ui {

// The platform's drawing additions to strings and attributed strings, drawing into the
// current graphics context (nothing without one). The font attribute (the user font,
// Helvetica 12, where there is none) and the foreground colour attribute (black) apply;
// glyphs come from the glyph generator: one per UTF-16 unit with font repair, no kerning,
// so a width is the sum of the glyphs' advances. Each line feed starts a line; a line is
// as high as the largest ascender, descender and line gap of its fonts. An empty text
// measures one line high.

// The size of the text drawn at a point, in lines unwrapped.
UI_EXPORT core::Size sizeWithAttributes(const QString &string,
                                        const core::Ref<core::Dictionary> &attributes);
// The point is the text's top-left corner in a flipped context, its bottom-left corner in
// an unflipped one.
UI_EXPORT void drawAtPointWithAttributes(const QString &string, core::Point point,
                                         const core::Ref<core::Dictionary> &attributes);
// From the rectangle's top-left corner, lines wrapped to its width, cut at its edges.
UI_EXPORT void drawInRectWithAttributes(const QString &string, const core::Rect &rect,
                                        const core::Ref<core::Dictionary> &attributes);

// The same for attributed strings.
UI_EXPORT core::Size size(const core::AttributedString &string);
UI_EXPORT void drawAtPoint(const core::AttributedString &string, core::Point point);
UI_EXPORT void drawInRect(const core::AttributedString &string, const core::Rect &rect);

} // namespace ui
