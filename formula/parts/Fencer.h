#pragma once

#include <formula/TessalineExport.h>

#include "FloatGeometry.h"

#include <platform/ui/graphics/Font.h>

#include <platform/core/runtime/Object.h>

#include <cstdint>

namespace tessaline {

class GlyphObject;
class SchemePart;

// The stretchy fences of vectors and matrices, built from "Symbol" pieces: for each side an
// upper, a lower and an extension piece repeated between them. Style 0 square brackets, 1
// round brackets (what vectors and matrices use), 2 braces, 3 bars; any other style has
// glyph 0 everywhere, which measures empty.
class TESSALINE_EXPORT Fencer : public core::Object
{
    CORE_OBJECT(Fencer)
public:
    Fencer() = default;

    void setStyle(int32_t style) { _style = style; }
    [[nodiscard]] int32_t style() const { return _style; }
    [[nodiscard]] ui::Glyph leftTopGlyph() const;
    [[nodiscard]] ui::Glyph leftMiddleGlyph() const;
    [[nodiscard]] ui::Glyph leftBottomGlyph() const;
    [[nodiscard]] ui::Glyph rightTopGlyph() const;
    [[nodiscard]] ui::Glyph rightMiddleGlyph() const;
    [[nodiscard]] ui::Glyph rightBottomGlyph() const;

    // Widens the part laid out at the unfenced size by a margin of 0.5 fs on each side,
    // moves its content right by one margin and adds both fences, each closing with its
    // upper piece at the top edge and its lower piece at the bottom edge. A part of no
    // height gets its margins but no fences.
    void correctSizeForPartWithSize(SchemePart &part, FloatSize size) const;
    // Fills the gap between the upper and the lower piece with extension pieces from the
    // top down, each abutting the one above; the last is pulled up to end exactly at the
    // lower piece. Nothing when the pieces already meet, or when the extension has no ink.
    void addGlyphsToPartBetweenTopGlyphBottomGlyph(ui::Glyph glyph, SchemePart &part,
                                                   const GlyphObject &top,
                                                   const GlyphObject &bottom) const;

private:
    [[nodiscard]] ui::Glyph piece(int column) const;

    int32_t _style = 0;
};

} // namespace tessaline
