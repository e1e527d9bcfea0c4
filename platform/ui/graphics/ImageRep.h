#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QImage>

namespace ui {

// One representation of an image: its pixels, and its size in points (one point per
// pixel unless set otherwise). Bitmaps are BitmapImageRep; PDF and EPS documents keep
// their source data and draw from a rendering at one pixel per point.
class UI_EXPORT ImageRep : public core::Object
{
    CORE_OBJECT(ImageRep)
public:
    [[nodiscard]] core::Size size() const { return _size; }
    void setSize(core::Size size) { _size = size; }
    [[nodiscard]] int pixelsWide() const { return _pixels.width(); }
    [[nodiscard]] int pixelsHigh() const { return _pixels.height(); }
    // The pixels that draw the representation.
    [[nodiscard]] const QImage &qImage() const { return _pixels; }

    explicit ImageRep(QImage pixels = {});

protected:
    QImage _pixels;
    core::Size _size;
};

} // namespace ui
