/*
 * Decides which text must go through Qt's text layout and supplies the fonts for it. TextLayout
 * asks first for a whole paragraph, then again for single characters, and fetches a QFont for each
 * stretch of one font. The fonts stay in a static table without a lock, so calls must not overlap
 * between threads.
 */
#include "Shaping_p.h"

#include "Font.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace ui::detail {

bool needsShaping(QChar c)
{
    // The direction catches right-to-left characters whose script is not listed below, such as
    // Hebrew, and the right-to-left controls.
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return true;
    default:
        break;
    }
    switch (c.script()) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Thaana:
    case QChar::Script_Nko:
    case QChar::Script_Mandaic:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer:
    case QChar::Script_Mongolian:
        return true;
    default:
        return false;
    }
}

bool needsShaping(QStringView text)
{
    // One such character is enough; an empty text gives false.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return needsShaping(c); });
}

QFont layoutFont(const Font &font)
{
    static QHash<QString, QFont> fonts;
    const QString key = font.description();
    auto it = fonts.find(key);
    // Fonts with equal descriptions share one entry, built on first use. The pixel size is whole
    // and at least 1: 12.4 gives 12, and 0.3 gives 1.
    if (it == fonts.end()) {
        QFont f(font.familyName());
        f.setWeight(QFont::Weight(std::clamp(font.weight(), 100, 900)));
        f.setItalic(font.isItalic());
        // The rule of the whole platform: one point is one unit, so pixel size = point size.
        f.setPixelSize(std::max(1, int(std::lround(font.pointSize()))));
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(false);
        it = fonts.insert(key, f);
    }
    return *it;
}

} // namespace ui::detail
