#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/values/Geometry.h>

#include <QTransform>

namespace ui {

// An affine transformation of the drawing plane; the identity when made. Each operation
// is applied before the ones already held, as on the platform.
class UI_EXPORT AffineTransform
{
public:
    AffineTransform() = default;
    static AffineTransform transform() { return {}; }

    void translateXByYBy(double dx, double dy) { _t = QTransform::fromTranslate(dx, dy) * _t; }
    [[nodiscard]] const QTransform &qTransform() const { return _t; }

private:
    QTransform _t;
};

} // namespace ui
