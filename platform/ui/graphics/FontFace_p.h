#pragma once

#include "Font.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

namespace ui {

// The ink box and advance of one glyph in font units, y upward from the origin.
struct GlyphMetrics
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double advance = 0;
    [[nodiscard]] bool hasInk() const { return x1 > x0 && y1 > y0; }
};

// The face-wide metrics in font units.
struct FaceMetrics
{
    double unitsPerEm = 1000;
    double ascender = 0;
    double descender = 0;
    double lineGap = 0;
    double capHeight = 0;
    GlyphMetrics bounds; // the face's bounding box ("head"), no advance
};

// What draws a font: an outline face from a file, the "Symbol" piece font, or a fixed
// test face. Faces are shared by every font that uses them, at every size; they measure
// in font units, so one cache per face serves every size. Main thread only.
class FontFace
{
public:
    virtual ~FontFace();

    [[nodiscard]] virtual QString familyName() const = 0;
    [[nodiscard]] virtual QString styleName() const = 0;
    [[nodiscard]] virtual int weight() const = 0;
    [[nodiscard]] virtual bool isItalic() const = 0;
    [[nodiscard]] virtual bool isTestFace() const { return false; }

    // Loads the face when first asked (which needs the GUI application object).
    [[nodiscard]] virtual const FaceMetrics &metrics() const = 0;
    // 0 when the face lacks the character.
    [[nodiscard]] virtual Glyph glyphForCharacter(char32_t c) const = 0;
    // All zero for a glyph unknown to the face.
    [[nodiscard]] virtual const GlyphMetrics &glyphMetrics(Glyph glyph) const = 0;
    // Draws the glyphs with their origins at the positions (y downward, in points) at the
    // size, upright, in the painter's pen colour.
    virtual void drawGlyphs(QPainter &painter, double size, const Glyph *glyphs,
                            const QPointF *positions, int count) const = 0;

    // The face for a font name, in the mode in force (test faces while a test-font switch
    // is on); nil when the name cannot be found.
    static std::shared_ptr<FontFace> named(const QString &fontName);
    // Names of the repair faces, in the order they are tried.
    static const QStringList &repairFontNames();
};

} // namespace ui
