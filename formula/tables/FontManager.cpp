/*
 * Scales a font's ascender by a factor looked up by exact face name.
 */
#include "FontManager.h"

#include <platform/ui/graphics/Font.h>

#include <QHash>
#include <QString>

namespace tessaline {

double FontManager::baselineToTopOffsetForFont(const ui::Font &font)
{
    static const QHash<QString, double> factors{
        {QStringLiteral("Georgia-Italic"), 1.35},
        {QStringLiteral("Georgia-BoldItalic"), 1.35},
        {QStringLiteral("LucidaGrande"), 1.05},
    };
    // An ascender of 10 gives 13.5 for Georgia-Italic and stays 10 for an unlisted face.
    return font.ascender() * factors.value(font.fontName(), 1.0);
}

} // namespace tessaline
