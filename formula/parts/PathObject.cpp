/*
 * Draws one bezier path at a frame's place by moving the path itself, painting it and moving it
 * back. The offset adds up over calls and joins the frame origin only while drawing.
 */
#include "PathObject.h"

#include <platform/ui/graphics/AffineTransform.h>
#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(PathObject, core::Object, "PathObject") {}

PathObject::PathObject(core::Ref<ui::BezierPath> path) : _bezierPath(std::move(path)) {}

PathObject::~PathObject() = default;

void PathObject::translateXByYBy(float dx, float dy)
{
    _offset.x += dx;
    _offset.y += dy;
}

void PathObject::drawWithFrameInView(const FloatRect &frame) const
{
    if (!_bezierPath)
        return;
    const double dx = double(frame.origin.x + _offset.x);
    const double dy = double(frame.origin.y + _offset.y);
    // With origin 10 and offset 2 the path moves by 12 and then by -12. Leaving out the second
    // move would shift the path further at each drawing.
    ui::AffineTransform there, back;
    there.translateXByYBy(dx, dy);
    back.translateXByYBy(-dx, -dy);
    _bezierPath->transformUsingAffineTransform(there);
    ui::Color::blackColor()->set();
    if (_action == 0)
        _bezierPath->stroke();
    else
        _bezierPath->fill();
    _bezierPath->transformUsingAffineTransform(back);
}

} // namespace tessaline
