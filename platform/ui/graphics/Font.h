#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>
#include <QStringView>

#include <memory>

namespace ui {

class FontFace;

// A glyph identifier of a font's face.
using Glyph = quint32;
// The glyph of a unit that draws nothing: the second unit of a surrogate pair. It lies
// outside every face, so it measures empty and has no advance in every font.
inline constexpr Glyph NullGlyph = 0xFFFFFF;

// A font: a name and a size in points, where one point is one unit of the drawing context
// (a face is used at pixel size = point size, never at Qt's point sizes). Fonts are values:
// equal by name and size, and shared, one object per name and size. Made and compared
// without a display; the face is loaded when first measured or drawn, which needs the Qt
// GUI application object (any platform plugin, offscreen included).
//
// Names are PostScript names: a family of the font-name table ("Helvetica", "Times",
// "Courier", "Georgia", "Symbol" and the repair faces) or an installed family, with a style
// suffix ("-Bold", "-Italic", "-Oblique", "-BoldItalic", "-BoldOblique", "-Roman"). Only
// OpenType and TrueType files serve. A name found nowhere, or whose face is not installed,
// gives nil. "Symbol" is the piece font: the integral and fence pieces at the glyph
// identifiers the formula engine uses (71, 72, 147; 163-166, 178, 180; 149-152, 179, 181;
// 171), each upper piece hanging from the ascender and each lower piece standing on the
// descender; every other identifier measures empty and draws nothing.
//
// Metrics are in points, y upward from the baseline: ascender and descender from the
// face's "hhea" table, the cap height from "OS/2" (else the ink top of "H"); glyph boxes
// are the ink boxes of the outlines, unrounded.
class UI_EXPORT Font : public core::Object
{
    CORE_OBJECT(Font)
public:
    // The size of the user font, and what a size of 0 or less becomes.
    static constexpr double UserFontSize = 12.0;

    // The shared font; nil when the name cannot be found (see above).
    static core::Ref<Font> fontWithNameSize(const QString &fontName, double fontSize);
    // "Helvetica" and "Helvetica-Bold": the same on every machine.
    static core::Ref<Font> systemFontOfSize(double fontSize);
    static core::Ref<Font> boldSystemFontOfSize(double fontSize);
    static core::Ref<Font> userFontOfSize(double fontSize);

    // The name asked for, and the size (12 for a size of 0 or less).
    [[nodiscard]] const QString &fontName() const { return _name; }
    [[nodiscard]] double pointSize() const { return _size; }
    // The face that draws the font: its family ("Nimbus Sans"), its family and style
    // ("Nimbus Sans Bold"), its weight class (400 regular, 700 bold) and slant.
    [[nodiscard]] QString familyName() const;
    [[nodiscard]] QString faceName() const;
    [[nodiscard]] int weight() const;
    [[nodiscard]] bool isItalic() const;

    [[nodiscard]] double ascender() const;
    // Negative: below the baseline.
    [[nodiscard]] double descender() const;
    [[nodiscard]] double capHeight() const;
    // ascender - descender + the line gap.
    [[nodiscard]] double defaultLineHeightForFont() const;
    // The face's bounding box (its "head" table), y upward.
    [[nodiscard]] core::Rect boundingRectForFont() const;
    // The sum of the advances of the font's own glyphs for the text (no repair, no kerning).
    [[nodiscard]] double widthOfString(QStringView string) const;
    // The ink box of the glyph's outline, relative to its origin, y upward; the zero
    // rectangle for a glyph without ink or unknown to the face.
    [[nodiscard]] core::Rect boundingRectForGlyph(Glyph glyph) const;
    // The advance of the glyph (height 0); zero for an unknown glyph.
    [[nodiscard]] core::Size advancementForGlyph(Glyph glyph) const;
    // Both of the above with one look-up: layout asks for both of every glyph.
    struct GlyphBox
    {
        core::Rect ink;
        double advance = 0;
    };
    [[nodiscard]] GlyphBox boxOfGlyph(Glyph glyph) const;
    // A glyph's ink box (zero without ink) and advance in its face's units, the same at every
    // size: a run laid out at many sizes looks its glyphs up once.
    struct GlyphUnits
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0, unitsPerEm = 1000;
    };
    [[nodiscard]] GlyphUnits unitsOfGlyph(Glyph glyph) const;
    // The box of boxOfGlyph at the size, from the units.
    [[nodiscard]] static GlyphBox boxOfUnits(const GlyphUnits &u, double size)
    {
        const double s = size / u.unitsPerEm;
        // The advance as advancementForGlyph rounds it.
        return {{u.x0 * s, u.y0 * s, (u.x1 - u.x0) * s, (u.y1 - u.y0) * s},
                u.advance * size / u.unitsPerEm};
    }
    // The face's own glyph of the character (a code point); 0 when the face lacks it.
    [[nodiscard]] Glyph glyphForCharacter(char32_t character) const;
    [[nodiscard]] bool hasCharacter(char32_t character) const
    {
        return glyphForCharacter(character) != 0;
    }

    bool isEqual(const core::Object *other) const override;
    size_t hash() const override;
    // "Helvetica-Bold 15pt"
    QString description() const override;

    // Inside the layer: the face, to draw the font's glyphs.
    [[nodiscard]] const FontFace &face() const { return *_face; }

    Font(QString name, double size, std::shared_ptr<FontFace> face);
    ~Font() override;

private:
    QString _name;
    double _size;
    std::shared_ptr<FontFace> _face;
};

} // namespace ui
