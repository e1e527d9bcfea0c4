#pragma once

#include <platform/core/values/Geometry.h>

#include <QString>

namespace ui {

// Numbers of golden texts: shortest form, six significant digits, never "-0".
inline QString number(double v)
{
    if (v == 0)
        v = 0;
    return QString::number(v, 'g', 6);
}

inline QString pointText(core::Point p)
{
    return QStringLiteral("{%1, %2}").arg(number(p.x), number(p.y));
}

inline QString rectText(const core::Rect &r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(r.origin.x), number(r.origin.y), number(r.size.width), number(r.size.height));
}

} // namespace ui
