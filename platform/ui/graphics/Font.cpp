/*
 * Hands out shared fonts by name and size and turns the measures of their faces from font units
 * into points. A request goes to a cache, then to FontFace::named, and gives nil when no face
 * answers. Scaling is units times size divided by units per em, done at each call, so a font
 * stores no scaled values.
 */
#include "Font.h"

#include "FontFace_p.h"
#include "TestFontScope.h"

#include <platform/core/runtime/Class.h>

#include <QHash>

#include <utility>

namespace ui {

CORE_DEFINE_CLASS(Font, core::Object, "Font")
{
    c.alias(QStringLiteral("NSFont"));
}

Font::Font(QString name, double size, std::shared_ptr<FontFace> face)
    : _name(std::move(name)), _size(size), _face(std::move(face))
{
}

Font::~Font() = default;

// The size test is a negation so that NaN also becomes the user size; a NaN in the key would never
// be found again in the cache.
core::Ref<Font> Font::fontWithNameSize(const QString &fontName, double fontSize)
{
    // The platform gives the user font size for a size of 0 or less, so a formula nested
    // so deep that its size reaches 0 still measures and draws.
    if (!(fontSize > 0))
        fontSize = UserFontSize;
    using Key = std::pair<QString, double>;
    // Installed and test fonts are cached apart, because one name and size leads to a different
    // face in each mode.
    static QHash<Key, core::Ref<Font>> installed;
    static QHash<Key, core::Ref<Font>> test;
    static int testGeneration = -1;
    const bool testMode = TestFontScope::isOn();
    // Fonts made under an earlier generation of the test scope are dropped here, so that their
    // faces are looked up again.
    if (testMode && testGeneration != TestFontScope::generation()) {
        test.clear();
        testGeneration = TestFontScope::generation();
    }
    QHash<Key, core::Ref<Font>> &shared = testMode ? test : installed;
    const Key key{fontName, fontSize};
    auto it = shared.find(key);
    if (it != shared.end())
        return *it;
    // A miss is not stored here; FontFace::named remembers the installed names that failed.
    std::shared_ptr<FontFace> face = FontFace::named(fontName);
    if (!face)
        return {};
    core::Ref<Font> font(new Font(fontName, fontSize, std::move(face)));
    shared.insert(key, font);
    return font;
}

core::Ref<Font> Font::systemFontOfSize(double fontSize)
{
    return fontWithNameSize(QStringLiteral("Helvetica"), fontSize);
}

core::Ref<Font> Font::boldSystemFontOfSize(double fontSize)
{
    return fontWithNameSize(QStringLiteral("Helvetica-Bold"), fontSize);
}

core::Ref<Font> Font::userFontOfSize(double fontSize)
{
    return fontWithNameSize(QStringLiteral("Helvetica"), fontSize);
}

QString Font::familyName() const
{
    return _face->familyName();
}

QString Font::faceName() const
{
    return _face->familyName() + QLatin1Char(' ') + _face->styleName();
}

int Font::weight() const
{
    return _face->weight();
}

bool Font::isItalic() const
{
    return _face->isItalic();
}

double Font::ascender() const
{
    const FaceMetrics &m = _face->metrics();
    return m.ascender * _size / m.unitsPerEm;
}

double Font::descender() const
{
    const FaceMetrics &m = _face->metrics();
    return m.descender * _size / m.unitsPerEm;
}

double Font::capHeight() const
{
    const FaceMetrics &m = _face->metrics();
    return m.capHeight * _size / m.unitsPerEm;
}

double Font::defaultLineHeightForFont() const
{
    const FaceMetrics &m = _face->metrics();
    // The descender is negative, so subtracting it adds its depth: 9 - (-3) + 0 is 12 units, which
    // at size 24 and 12 units per em is 24 points.
    return (m.ascender - m.descender + m.lineGap) * _size / m.unitsPerEm;
}

core::Rect Font::boundingRectForFont() const
{
    const FaceMetrics &m = _face->metrics();
    const double s = _size / m.unitsPerEm;
    const GlyphMetrics &b = m.bounds;
    return {b.x0 * s, b.y0 * s, (b.x1 - b.x0) * s, (b.y1 - b.y0) * s};
}

double Font::widthOfString(QStringView string) const
{
    double units = 0;
    for (qsizetype i = 0; i < string.size(); ++i) {
        char32_t c = string[i].unicode();
        // A surrogate pair is measured as one character and its second unit skipped. A lone
        // surrogate goes on as it is and adds the advance of glyph 0.
        if (QChar::isHighSurrogate(c) && i + 1 < string.size() && string[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(string[i], string[i + 1]);
            ++i;
        }
        units += _face->glyphMetrics(_face->glyphForCharacter(c)).advance;
    }
    return units * _size / _face->metrics().unitsPerEm;
}

core::Rect Font::boundingRectForGlyph(Glyph glyph) const
{
    return boxOfGlyph(glyph).ink;
}

core::Size Font::advancementForGlyph(Glyph glyph) const
{
    return {boxOfGlyph(glyph).advance, 0};
}

Font::GlyphUnits Font::unitsOfGlyph(Glyph glyph) const
{
    const GlyphMetrics &g = _face->glyphMetrics(glyph);
    GlyphUnits units;
    // The advance is set outside this test, because a space has no ink but still moves the next
    // glyph along.
    if (g.hasInk())
        units = {g.x0, g.y0, g.x1, g.y1, 0, 0};
    units.advance = g.advance;
    units.unitsPerEm = _face->metrics().unitsPerEm;
    return units;
}

Font::GlyphBox Font::boxOfGlyph(Glyph glyph) const
{
    return boxOfUnits(unitsOfGlyph(glyph), _size);
}

Glyph Font::glyphForCharacter(char32_t character) const
{
    return _face->glyphForCharacter(character);
}

bool Font::isEqual(const core::Object *other) const
{
    if (other == this)
        return true;
    auto *f = dynamic_cast<const Font *>(other);
    // The face is not compared, so an installed and a test font of one name and size are equal.
    return f && f->_name == _name && f->_size == _size;
}

size_t Font::hash() const
{
    return qHash(_name) ^ qHash(_size);
}

QString Font::description() const
{
    return QStringLiteral("%1 %2pt").arg(_name, QString::number(_size, 'g', 10));
}

} // namespace ui
