#pragma once

#include <platform/ui/UIExport.h>

#include "AffineTransform.h"

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QPainterPath>

#include <vector>

namespace ui {

// A path of lines and rectangles, stroked or filled into the current graphics context in
// the context's own coordinates. Line width 1.0 unless set; flat line ends and mitred
// joins; a dash pattern of lengths in points, on and off in turn, from a phase; filled by
// the non-zero winding rule. Without a current context stroke and fill draw nothing.
class UI_EXPORT BezierPath : public core::Object
{
    CORE_OBJECT(BezierPath)
public:
    BezierPath();
    static core::Ref<BezierPath> bezierPath() { return core::make<BezierPath>(); }
    static core::Ref<BezierPath> bezierPathWithRect(const core::Rect &rect);

    void moveToPoint(core::Point p);
    // From the current point; a path without one starts at the point.
    void lineToPoint(core::Point p);
    void closePath();
    void appendBezierPathWithRect(const core::Rect &rect);
    void removeAllPoints();

    [[nodiscard]] double lineWidth() const { return _lineWidth; }
    void setLineWidth(double width) { _lineWidth = width; }
    // count lengths from pattern (nullptr or 0: a solid line).
    void setLineDashCountPhase(const double *pattern, int count, double phase);
    [[nodiscard]] const std::vector<double> &lineDash() const { return _dash; }
    [[nodiscard]] double lineDashPhase() const { return _phase; }

    void transformUsingAffineTransform(const AffineTransform &transform);

    [[nodiscard]] bool isEmpty() const { return _path.isEmpty(); }
    // The smallest rectangle holding every point of the path.
    [[nodiscard]] core::Rect bounds() const;
    [[nodiscard]] const QPainterPath &qPainterPath() const { return _path; }

    void stroke() const;
    void fill() const;
    // A line of width 1.0 in the current stroke colour.
    static void strokeLineFromPointToPoint(core::Point from, core::Point to);

    // "M 0 0 L 10 0 Z" with the line width and dashes, for golden texts.
    QString description() const override;

private:
    QPainterPath _path;
    double _lineWidth = 1.0;
    std::vector<double> _dash;
    double _phase = 0;
};

} // namespace ui
