#pragma once

#include <formula/TessalineExport.h>

#include "FloatGeometry.h"

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <cstdint>

namespace ui {
class BezierPath;
}

namespace tessaline {

// One bezier path, stroked (action 0) or filled (any other action), given in the frame's
// own coordinates (origin at its top-left corner, y downward) and moved by an offset.
class TESSALINE_EXPORT PathObject : public core::Object
{
    CORE_OBJECT(PathObject)
public:
    PathObject() = default;
    // initWithBezierPath: the zero offset, action 0.
    explicit PathObject(core::Ref<ui::BezierPath> path);
    ~PathObject() override;

    [[nodiscard]] const core::Ref<ui::BezierPath> &bezierPath() const { return _bezierPath; }
    void translateXByYBy(float dx, float dy);
    [[nodiscard]] FloatPoint offset() const { return _offset; }
    void setAction(int32_t action) { _action = action; }
    [[nodiscard]] int32_t action() const { return _action; }

    // Moves the path by the frame's origin plus the offset, strokes or fills it in black
    // with its own line width, and moves it back.
    void drawWithFrameInView(const FloatRect &frame) const;

private:
    core::Ref<ui::BezierPath> _bezierPath;
    int32_t _action = 0;
    FloatPoint _offset;
};

} // namespace tessaline
