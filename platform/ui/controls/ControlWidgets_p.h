/*
 * Translates between the layer's fonts, alignments, colours and border types and their Qt
 * counterparts, for controls that show themselves through Qt widgets. The functions keep no state;
 * only the palette helper changes the widget it is given.
 */
#pragma once

#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/ParagraphStyle.h>

#include "BorderType.h"

#include <QFont>
#include <QFrame>
#include <QWidget>

#include <cmath>

namespace ui::detail {

// The Qt font that shows a font: its face at pixel size = point size.
inline QFont qtFont(const Font &font)
{
    QFont qt(font.familyName());
    // Qt rejects pixel sizes of zero or less, hence the minimum: 12.5 points give 13 pixels, and
    // 0.3 gives 1 instead of 0.
    qt.setPixelSize(std::max(1, int(std::lround(font.pointSize()))));
    qt.setWeight(QFont::Weight(font.weight()));
    qt.setItalic(font.isItalic());
    return qt;
}

// Vertical centring is part of each result. Natural is shown as left.
inline Qt::Alignment qtAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlignment::Justified:
        return Qt::AlignJustify | Qt::AlignVCenter;
    case TextAlignment::Left:
    case TextAlignment::Natural:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The vertical flags are ignored. Left comes back as Natural, so a trip through qtAlignment and
// back does not keep Left.
inline TextAlignment alignmentOf(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return TextAlignment::Right;
    if (alignment & Qt::AlignHCenter)
        return TextAlignment::Center;
    if (alignment & Qt::AlignJustify)
        return TextAlignment::Justified;
    return TextAlignment::Natural;
}

// A colour role of the widget's palette.
inline void setPaletteColor(QWidget *widget, QPalette::ColorRole role, const Color &color)
{
    // The palette is copied, changed and set again, which leaves the other roles as they were.
    QPalette palette = widget->palette();
    palette.setColor(role, color.qColor());
    widget->setPalette(palette);
}

// The frame style that draws a border.
inline int frameStyleOf(BorderType type)
{
    switch (type) {
    case BorderType::NoBorder:
        return QFrame::NoFrame;
    case BorderType::LineBorder:
        return QFrame::Box | QFrame::Plain;
    case BorderType::BezelBorder:
        return QFrame::Panel | QFrame::Sunken;
    case BorderType::GrooveBorder:
        return QFrame::Box | QFrame::Sunken;
    }
    // Reached only for a value outside the enumeration.
    return QFrame::NoFrame;
}

} // namespace ui::detail
