/*
 * Collects lines and rectangles in a Qt painter path and keeps the line width and dash pattern
 * beside it. Stroking and filling look up the current graphics context at the time of the call and
 * hand the whole path object to its canvas, so the canvas can read geometry and line settings
 * together. A path can thus be built without any context.
 */
#include "BezierPath.h"

#include "Canvas.h"
#include "GraphicsContext.h"
#include "Numbers_p.h"

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(BezierPath, core::Object, "BezierPath")
{
    c.alias(QStringLiteral("NSBezierPath"));
}

BezierPath::BezierPath()
{
    // Qt's default is the odd-even rule, under which a rectangle inside another would be left as a
    // hole.
    _path.setFillRule(Qt::WindingFill);
}

core::Ref<BezierPath> BezierPath::bezierPathWithRect(const core::Rect &rect)
{
    auto path = bezierPath();
    path->appendBezierPathWithRect(rect);
    return path;
}

void BezierPath::moveToPoint(core::Point p)
{
    _path.moveTo(p.x, p.y);
}

void BezierPath::lineToPoint(core::Point p)
{
    _path.lineTo(p.x, p.y);
}

void BezierPath::closePath()
{
    _path.closeSubpath();
}

void BezierPath::appendBezierPathWithRect(const core::Rect &rect)
{
    _path.addRect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

void BezierPath::removeAllPoints()
{
    _path.clear();
}

void BezierPath::setLineDashCountPhase(const double *pattern, int count, double phase)
{
    _dash.clear();
    // The lengths are copied, so the caller's array need only last for this call. A negative count
    // is treated as 0, which leaves the line solid.
    if (pattern)
        _dash.assign(pattern, pattern + std::max(count, 0));
    _phase = phase;
}

void BezierPath::transformUsingAffineTransform(const AffineTransform &transform)
{
    // Rewrites the stored points themselves; line width and dash lengths stay as they were, and
    // points added later are not transformed.
    _path = transform.qTransform().map(_path);
}

core::Rect BezierPath::bounds() const
{
    const QRectF r = _path.controlPointRect();
    return {r.x(), r.y(), r.width(), r.height()};
}

void BezierPath::stroke() const
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().strokePath(*this);
}

void BezierPath::fill() const
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().fillPath(*this);
}

void BezierPath::strokeLineFromPointToPoint(core::Point from, core::Point to)
{
    // A fresh path, so no width or dash set on another path affects this line.
    BezierPath line;
    line.moveToPoint(from);
    line.lineToPoint(to);
    line.stroke();
}

QString BezierPath::description() const
{
    QStringList parts;
    for (int i = 0; i < _path.elementCount(); ++i) {
        const QPainterPath::Element e = _path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            parts << QStringLiteral("M");
            break;
        case QPainterPath::LineToElement:
            parts << QStringLiteral("L");
            break;
        case QPainterPath::CurveToElement:
            parts << QStringLiteral("C");
            break;
        // Qt stores a curve as one curve element followed by two data elements. These add only
        // their coordinates, so a curve reads as "C" and three points.
        case QPainterPath::CurveToDataElement:
            break;
        }
        parts << number(e.x) << number(e.y);
    }
    QString text = QStringLiteral("width %1").arg(number(_lineWidth));
    // The phase is written only with a dash pattern, since it has no effect on a solid line.
    if (!_dash.empty()) {
        QStringList dash;
        for (double d : _dash)
            dash << number(d);
        text +=
            QStringLiteral(" dash [%1] phase %2").arg(dash.join(QLatin1Char(' ')), number(_phase));
    }
    return text + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
}

} // namespace ui
