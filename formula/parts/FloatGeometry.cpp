/*
 * Writes float points, sizes and rectangles as text, a rectangle by nesting the texts of its
 * origin and size.
 */
#include "FloatGeometry.h"

#include <charconv>

namespace tessaline {

QString floatText(float value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars adds no terminating zero, so the length is taken from end.
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("nan");
}

QString FloatPoint::toString() const
{
    return QStringLiteral("{%1, %2}").arg(floatText(x), floatText(y));
}

QString FloatSize::toString() const
{
    return QStringLiteral("{%1, %2}").arg(floatText(width), floatText(height));
}

QString FloatRect::toString() const
{
    return QStringLiteral("{%1, %2}").arg(origin.toString(), size.toString());
}

} // namespace tessaline
