#pragma once

#include <platform/ui/UIExport.h>

#include "Font.h"

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QStringView>

#include <vector>

namespace core {
class AttributedString;
class MutableAttributedString;
} // namespace core

namespace ui {

// One generated glyph: the font that draws it and its glyph in that font.
struct GeneratedGlyph
{
    core::Ref<Font> font;
    Glyph glyph = NullGlyph;
};

// Turns text into glyphs the way the formula engine and the string drawing lay them out:
// one glyph per UTF-16 unit, glyph i from the font of character i. A character that its
// font lacks is drawn by the first repair face that has it, at the same size (by glyph 0
// of its own font when none has it); the second unit of a surrogate pair gets NullGlyph,
// with no ink and no advance. No ligatures and no kerning: the glyphs are those of the
// characters, and cheap enough to run on every change of a formula.
class UI_EXPORT GlyphGenerator
{
public:
    // Every unit in the font (which must not be nil).
    static std::vector<GeneratedGlyph> glyphsForString(QStringView string,
                                                       const core::Ref<Font> &font);
    // Each character in its font attribute; the user font where it has none.
    static std::vector<GeneratedGlyph>
    glyphsForAttributedString(const core::AttributedString &string);
    // The font of the first repair face that has the character, at the font's size; nil
    // when none has it.
    static core::Ref<Font> repairFontForCharacter(char32_t character, const Font &font);
};

// The platform's font repair: each character of the range whose font (its font attribute,
// the user font where it has none) lacks it gets the font of the first repair face that
// has it, at the same size. Control characters and characters no repair face has keep
// their font. Raises the range exception for a range outside the text.
UI_EXPORT void fixFontAttributeInRange(core::MutableAttributedString &string, core::Range range);

} // namespace ui
