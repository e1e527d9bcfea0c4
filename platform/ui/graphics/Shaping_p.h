#pragma once

#include <QChar>
#include <QFont>
#include <QStringView>

namespace ui {

class Font;

namespace detail {

// Whether the character belongs to text that must be shaped and ordered by Qt's text
// layout: right-to-left scripts, and scripts whose letters join or reorder. Other text keeps
// the glyph layer's own glyphs and metrics, one glyph per character.
[[nodiscard]] bool needsShaping(QChar c);
[[nodiscard]] bool needsShaping(QStringView text);

// The Qt font that lays the font out: its face's family, weight and slant at pixel size =
// point size, unhinted and unkerned, as the glyph layer measures it.
[[nodiscard]] QFont layoutFont(const Font &font);

} // namespace detail
} // namespace ui
