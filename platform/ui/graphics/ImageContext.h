#pragma once

#include <platform/ui/UIExport.h>

#include "GraphicsContext.h"
#include "PainterCanvas.h"

#include <platform/core/values/Geometry.h>

#include <QColor>
#include <QImage>
#include <QPainter>

namespace ui {

// Drawing into a new image, where no window is: an ARGB image of the size in points times
// the scale (pixels per point), a PainterCanvas over it, flipped or not, antialiased, and
// its graphics context, which is current while the object lives (the context before comes
// back afterwards).
class UI_EXPORT ImageContext
{
public:
    explicit ImageContext(core::Size size, bool flipped = true, double scale = 1.0,
                          const QColor &background = Qt::transparent);
    ~ImageContext();
    ImageContext(const ImageContext &) = delete;
    ImageContext &operator=(const ImageContext &) = delete;

    [[nodiscard]] GraphicsContext &context() { return _context; }
    [[nodiscard]] PainterCanvas &canvas() { return _canvas; }
    [[nodiscard]] QPainter &painter() { return _painter; }
    // Ends the drawing and answers the image; nothing more may be drawn afterwards.
    [[nodiscard]] QImage takeImage();

private:
    QImage _image;
    QPainter _painter;
    PainterCanvas _canvas;
    GraphicsContext _context;
    GraphicsContext::Scope _current;
};

} // namespace ui
