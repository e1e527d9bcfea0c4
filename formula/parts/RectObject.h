#pragma once

#include <formula/TessalineExport.h>

#include "FloatGeometry.h"

#include <platform/core/runtime/Object.h>

namespace tessaline {

// One rectangle: the frame of one child, relative to its parent's frame origin.
class TESSALINE_EXPORT RectObject : public core::Object
{
    CORE_OBJECT(RectObject)
public:
    RectObject() = default;
    // initWithRect:
    explicit RectObject(const FloatRect &rect) : _rect(rect) {}

    [[nodiscard]] const FloatRect &rect() const { return _rect; }
    void setRect(const FloatRect &rect) { _rect = rect; }
    void setXOrigin(float x) { _rect.origin.x = x; }
    void setYOrigin(float y) { _rect.origin.y = y; }
    // By the platform's point-in-rectangle rule.
    [[nodiscard]] bool enclosesPoint(FloatPoint point) const { return _rect.containsPoint(point); }

    QString description() const override;

private:
    FloatRect _rect;
};

} // namespace tessaline
