#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/values/Geometry.h>

#include <QString>

#include <algorithm>

namespace tessaline {

// The shortest text that reads back as the same float ("8", "0.1", "-2.5"); never a
// decimal comma.
[[nodiscard]] TESSALINE_EXPORT QString floatText(float value);

// Formula geometry in points, in 32-bit floats: every size, position and font size of the
// part tree is computed in float, so that what is rounded up lands where the numbers of the
// layout rules put it, and turned into the drawing context's doubles only at the canvas.

struct TESSALINE_EXPORT FloatPoint
{
    float x = 0;
    float y = 0;
    constexpr bool operator==(const FloatPoint &) const = default;
    [[nodiscard]] core::Point toPoint() const { return {double(x), double(y)}; }
    // "{x, y}", as the platform writes a point, each number in its shortest float form.
    [[nodiscard]] QString toString() const;
};

struct TESSALINE_EXPORT FloatSize
{
    float width = 0;
    float height = 0;
    constexpr bool operator==(const FloatSize &) const = default;
    [[nodiscard]] core::Size toSize() const { return {double(width), double(height)}; }
    [[nodiscard]] QString toString() const;
};

// A rectangle: its minimum corner and its size. With the parts' flipped frames the origin is
// the top-left corner; with glyph boxes (y upward) the bottom-left one.
struct TESSALINE_EXPORT FloatRect
{
    FloatPoint origin;
    FloatSize size;

    constexpr FloatRect() = default;
    constexpr FloatRect(FloatPoint o, FloatSize s) : origin(o), size(s) {}
    constexpr FloatRect(float x, float y, float w, float h) : origin{x, y}, size{w, h} {}
    // Each coordinate rounded to the nearest float.
    static FloatRect fromRect(const core::Rect &r)
    {
        return {float(r.origin.x), float(r.origin.y), float(r.size.width), float(r.size.height)};
    }

    [[nodiscard]] constexpr float minX() const { return origin.x; }
    [[nodiscard]] constexpr float minY() const { return origin.y; }
    [[nodiscard]] constexpr float maxX() const { return origin.x + size.width; }
    [[nodiscard]] constexpr float maxY() const { return origin.y + size.height; }
    [[nodiscard]] constexpr float width() const { return size.width; }
    [[nodiscard]] constexpr float height() const { return size.height; }
    // No width or no height: such a rectangle adds nothing to a union.
    [[nodiscard]] constexpr bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // The smallest rectangle holding both; an empty one does not count.
    [[nodiscard]] constexpr FloatRect unionRect(const FloatRect &o) const
    {
        if (isEmpty())
            return o;
        if (o.isEmpty())
            return *this;
        const float x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        const float x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    [[nodiscard]] constexpr FloatRect offsetBy(float dx, float dy) const
    {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    // The platform's point-in-rectangle rule: the minimum edges belong to it, the maximum
    // edges do not.
    [[nodiscard]] constexpr bool containsPoint(FloatPoint p) const
    {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    constexpr bool operator==(const FloatRect &) const = default;
    [[nodiscard]] core::Rect toRect() const { return {origin.toPoint(), size.toSize()}; }
    // "{{x, y}, {w, h}}"
    [[nodiscard]] QString toString() const;
};

} // namespace tessaline
