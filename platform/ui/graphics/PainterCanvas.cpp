/*
 * Carries canvas operations out on a QPainter. The fill and stroke colours are kept in a small
 * state of the canvas's own and reach the painter only when something is drawn, so save and
 * restore must move two stacks together, the painter's and this one. Text, glyphs and images are
 * laid out y downward; in an unflipped canvas they are turned back by a vertical scale of -1
 * around their own origin. That turn sits between a save and a restore of the painter, so it does
 * not leak into later operations.
 */
#include "PainterCanvas.h"

#include "BezierPath.h"
#include "Color.h"
#include "FontFace_p.h"
#include "TextLayout_p.h"

#include <platform/core/text/AttributedString.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace ui {

namespace {
QRectF qRect(const core::Rect &r)
{
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}
} // namespace

PainterCanvas::PainterCanvas(QPainter &painter, bool flipped) : Canvas(flipped), _painter(&painter)
{
}

PainterCanvas::~PainterCanvas() = default;

void PainterCanvas::makeUnflipped(QPainter &painter, double height)
{
    // The order matters, as QPainter applies the later call to a coordinate first: y is negated,
    // then moved. With a height of 100, y = 10 becomes -10 and then 90, and y = 0 lands on 100,
    // the bottom edge.
    painter.translate(0, height);
    painter.scale(1, -1);
}

void PainterCanvas::save()
{
    _painter->save();
    // The painter does not know these colours, so they are pushed beside its own save; both stacks
    // have to keep the same depth.
    _saved.push_back(_state);
}

void PainterCanvas::restore()
{
    // An unbalanced restore is ignored, as the painter does.
    if (_saved.empty())
        return;
    _painter->restore();
    _state = _saved.back();
    _saved.pop_back();
}

void PainterCanvas::translate(double dx, double dy)
{
    _painter->translate(dx, dy);
}

void PainterCanvas::scale(double sx, double sy)
{
    _painter->scale(sx, sy);
}

void PainterCanvas::setFillColor(const Color &color)
{
    _state.fill = color.qColor();
}

void PainterCanvas::setStrokeColor(const Color &color)
{
    _state.stroke = color.qColor();
}

void PainterCanvas::fillRect(const core::Rect &rect)
{
    _painter->fillRect(qRect(rect), _state.fill);
}

void PainterCanvas::frameRect(const core::Rect &rect, double width)
{
    // Capping the width at half the shorter side keeps the bars from overlapping: a 10 by 4
    // rectangle framed with width 3 gets 2, which fills it whole. A rectangle without area, or a
    // width of zero or less, draws nothing.
    const double w = std::min({width, rect.size.width / 2, rect.size.height / 2});
    if (w <= 0)
        return;
    const double x = rect.origin.x, y = rect.origin.y;
    const double rw = rect.size.width, rh = rect.size.height;
    // The frame lies inside the rectangle and takes the fill colour, not the stroke colour.
    _painter->fillRect(QRectF(x, y, rw, w), _state.fill);
    _painter->fillRect(QRectF(x, y + rh - w, rw, w), _state.fill);
    // The side bars leave out the corners that the top and bottom bars cover; painted twice, a
    // translucent colour would come out denser there.
    _painter->fillRect(QRectF(x, y + w, w, rh - 2 * w), _state.fill);
    _painter->fillRect(QRectF(x + rw - w, y + w, w, rh - 2 * w), _state.fill);
}

void PainterCanvas::strokePath(const BezierPath &path)
{
    QPen pen(_state.stroke);
    const double width = path.lineWidth();
    pen.setWidthF(width);
    // Flat ends: square ones would lengthen every dash by the line width.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    const std::vector<double> &dash = path.lineDash();
    // Negative lengths count as zero, and a pattern that sums to zero leaves the line solid.
    double total = 0;
    for (double d : dash)
        total += std::max(d, 0.0);
    if (!dash.empty() && total > 0) {
        // The path's dashes are in points, the pen's in line widths; an odd pattern
        // repeats with on and off swapped, so it is doubled.
        const double unit = width > 0 ? width : 1.0;
        QList<qreal> pattern;
        // Dashes 3, 1, 2 with a line width of 2 become 1.5, 0.5, 1, 1.5, 0.5, 1. For a width of
        // zero the lengths are taken as they are.
        for (int round = 0; round < (dash.size() % 2 ? 2 : 1); ++round)
            for (double d : dash)
                pattern << std::max(d, 0.0) / unit;
        pen.setDashPattern(pattern);
        pen.setDashOffset(path.lineDashPhase() / unit);
    }
    _painter->strokePath(path.qPainterPath(), pen);
}

void PainterCanvas::fillPath(const BezierPath &path)
{
    _painter->fillPath(path.qPainterPath(), _state.fill);
}

void PainterCanvas::upright(core::Point origin, const std::function<void()> &draw)
{
    _painter->save();
    _painter->translate(origin.x, origin.y);
    // Upright in an unflipped canvas too: glyphs are drawn y downward from their origin.
    if (!isFlipped())
        _painter->scale(1, -1);
    // QPainter colours glyph runs with its pen, so the fill colour goes there; the restore below
    // brings the old pen back.
    _painter->setPen(_state.fill);
    draw();
    _painter->restore();
}

void PainterCanvas::showGlyph(const core::Ref<Font> &font, Glyph glyph, core::Point origin)
{
    if (!font || glyph == NullGlyph)
        return;
    upright(origin, [&] {
        // The painter has already been moved to the origin, so the glyph itself sits at zero.
        const QPointF at(0, 0);
        font->face().drawGlyphs(*_painter, font->pointSize(), &glyph, &at, 1);
    });
}

void PainterCanvas::drawGlyphRun(const QGlyphRun &run, core::Point origin)
{
    if (run.rawFont().isValid())
        upright(origin, [&] { _painter->drawGlyphRun(QPointF(0, 0), run); });
}

void PainterCanvas::drawString(const core::Ref<core::AttributedString> &string, core::Point point)
{
    if (!string)
        return;
    const TextLayout layout = TextLayout::layout(*string, 0);
    _painter->save();
    if (isFlipped()) {
        _painter->translate(point.x, point.y);
    } else {
        // The layout runs down from its top, while the point is the bottom left corner here. A
        // layout 30 high at y = 100 starts at 130 and ends at 100.
        _painter->translate(point.x, point.y + layout.height);
        _painter->scale(1, -1);
    }
    layout.draw(*_painter);
    _painter->restore();
}

void PainterCanvas::drawStringInRect(const core::Ref<core::AttributedString> &string,
                                     const core::Rect &rect)
{
    if (!string || rect.isEmpty())
        return;
    const TextLayout layout = TextLayout::layout(*string, rect.size.width);
    _painter->save();
    if (isFlipped()) {
        _painter->translate(rect.origin.x, rect.origin.y);
    } else {
        _painter->translate(rect.origin.x, rect.maxY());
        _painter->scale(1, -1);
    }
    // The clip is given in the moved coordinates, so it has to follow the translation.
    // Intersecting keeps a clip the painter already had.
    _painter->setClipRect(QRectF(0, 0, rect.size.width, rect.size.height), Qt::IntersectClip);
    layout.draw(*_painter);
    _painter->restore();
}

void PainterCanvas::drawImage(const QImage &image, const core::Rect &destination,
                              const core::Rect &source, CompositingOperation operation,
                              double fraction)
{
    if (image.isNull() || destination.isEmpty() || source.isEmpty())
        return;
    _painter->save();
    // The fraction multiplies the opacity in force: 0.5 under an opacity of 0.5 gives 0.25.
    _painter->setOpacity(_painter->opacity() * std::clamp(fraction, 0.0, 1.0));
    switch (operation) {
    case CompositingOperation::Clear:
        _painter->setCompositionMode(QPainter::CompositionMode_Clear);
        break;
    case CompositingOperation::Copy:
        _painter->setCompositionMode(QPainter::CompositionMode_Source);
        break;
    case CompositingOperation::SourceOver:
        _painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    // Upright in both orientations: the image's top row at the rectangle's top edge.
    if (isFlipped()) {
        _painter->translate(destination.origin.x, destination.origin.y);
    } else {
        _painter->translate(destination.origin.x, destination.maxY());
        _painter->scale(1, -1);
    }
    // The source stays in the image's own coordinates in both orientations and is stretched to the
    // destination's size.
    _painter->drawImage(QRectF(0, 0, destination.size.width, destination.size.height), image,
                        qRect(source));
    _painter->restore();
}

} // namespace ui
