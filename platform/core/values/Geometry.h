#pragma once

#include "platform/core/CoreExport.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <iosfwd>

namespace core {

// A run of UTF-16 positions: [location, location + length). The named invalid state is
// Range::notFound() (location NotFound), what searches answer when nothing was found.
struct CORE_EXPORT Range
{
    static constexpr qsizetype NotFound = -1;

    qsizetype location = NotFound;
    qsizetype length = 0;

    constexpr Range() = default;
    constexpr Range(qsizetype loc, qsizetype len) : location(loc), length(len) {}
    [[nodiscard]] static constexpr Range notFound() { return {}; }

    [[nodiscard]] constexpr bool isNotFound() const { return location == NotFound; }
    [[nodiscard]] constexpr bool isEmpty() const { return length == 0; }
    [[nodiscard]] constexpr qsizetype max() const { return location + length; }
    [[nodiscard]] constexpr bool containsLocation(qsizetype i) const
    {
        return i >= location && i < max();
    }
    // True when the range lies within [0, size).
    [[nodiscard]] constexpr bool isWithin(qsizetype size) const
    {
        return location >= 0 && length >= 0 && location <= size && length <= size - location;
    }
    // The common part; empty (at the later start) when they do not meet.
    [[nodiscard]] constexpr Range intersection(Range o) const
    {
        qsizetype a = std::max(location, o.location), b = std::min(max(), o.max());
        return b > a ? Range(a, b - a) : Range(a, 0);
    }
    // The smallest range covering both.
    [[nodiscard]] constexpr Range unionWith(Range o) const
    {
        qsizetype a = std::min(location, o.location), b = std::max(max(), o.max());
        return {a, b - a};
    }
    constexpr bool operator==(const Range &) const = default;

    // "{location, length}" as the platform writes a range.
    [[nodiscard]] QString toString() const;
    // Reads the first two integers of the text in order; missing ones are 0.
    [[nodiscard]] static Range fromString(QStringView s);
};

struct CORE_EXPORT Point
{
    double x = 0;
    double y = 0;
    constexpr bool operator==(const Point &) const = default;
    // "{x, y}"; fromString reads the numbers of the text in order, missing ones are 0.
    [[nodiscard]] QString toString() const;
    [[nodiscard]] static Point fromString(QStringView s);
};

struct CORE_EXPORT Size
{
    double width = 0;
    double height = 0;
    [[nodiscard]] constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr bool operator==(const Size &) const = default;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] static Size fromString(QStringView s);
};

// A rectangle in a y-up or y-down space alike: origin is its minimum corner.
struct CORE_EXPORT Rect
{
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    [[nodiscard]] constexpr double minX() const { return origin.x; }
    [[nodiscard]] constexpr double minY() const { return origin.y; }
    [[nodiscard]] constexpr double maxX() const { return origin.x + size.width; }
    [[nodiscard]] constexpr double maxY() const { return origin.y + size.height; }
    [[nodiscard]] constexpr double midX() const { return origin.x + size.width / 2; }
    [[nodiscard]] constexpr double midY() const { return origin.y + size.height / 2; }
    [[nodiscard]] constexpr double width() const { return size.width; }
    [[nodiscard]] constexpr double height() const { return size.height; }
    // A rectangle without area; the invalid state of intersections.
    [[nodiscard]] constexpr bool isEmpty() const { return size.isEmpty(); }
    [[nodiscard]] constexpr bool containsPoint(Point p) const
    {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    [[nodiscard]] constexpr bool intersectsRect(const Rect &o) const
    {
        return !intersection(o).isEmpty();
    }
    // The common area; the zero rectangle when they do not overlap.
    [[nodiscard]] constexpr Rect intersection(const Rect &o) const
    {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0)
            return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The smallest rectangle holding both; an empty one does not count.
    [[nodiscard]] constexpr Rect unionRect(const Rect &o) const
    {
        if (isEmpty())
            return o;
        if (o.isEmpty())
            return *this;
        double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    [[nodiscard]] constexpr Rect offsetBy(double dx, double dy) const
    {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    [[nodiscard]] constexpr Rect insetBy(double dx, double dy) const
    {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    constexpr bool operator==(const Rect &) const = default;

    // "{{x, y}, {width, height}}"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] static Rect fromString(QStringView s);
};

// Readable test failures.
CORE_EXPORT void PrintTo(const Range &r, std::ostream *os);
CORE_EXPORT void PrintTo(const Point &p, std::ostream *os);
CORE_EXPORT void PrintTo(const Size &s, std::ostream *os);
CORE_EXPORT void PrintTo(const Rect &r, std::ostream *os);

} // namespace core
