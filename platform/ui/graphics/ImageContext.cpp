/*
 * Sets up drawing into an offscreen image. Construction runs in member order: the image is filled,
 * the painter opens on it, prepared sets up the painter for the canvas, and the context over that
 * canvas becomes current last.
 */
#include "ImageContext.h"

#include <cmath>

namespace ui {

namespace {
QImage newImage(core::Size size, double scale, const QColor &background)
{
    // Rounded up so no partial pixel is lost: 10.2 points at scale 1.5 give 16 pixels. A zero size
    // still gives one pixel, because a null image cannot be painted on.
    const int w = std::max(1, int(std::ceil(size.width * scale)));
    const int h = std::max(1, int(std::ceil(size.height * scale)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

QPainter &prepared(QPainter &painter, double height, bool flipped, double scale)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // Scaling comes first, so the flip below takes its height in points, not pixels.
    painter.scale(scale, scale);
    if (!flipped)
        PainterCanvas::makeUnflipped(painter, height);
    return painter;
}
} // namespace

ImageContext::ImageContext(core::Size size, bool flipped, double scale, const QColor &background)
    : _image(newImage(size, scale, background)), _painter(&_image),
      _canvas(prepared(_painter, size.height, flipped, scale), flipped), _context(_canvas),
      _current(_context)
{
}

ImageContext::~ImageContext() = default;

QImage ImageContext::takeImage()
{
    // A second call skips this and answers the same image.
    if (_painter.isActive())
        _painter.end();
    return _image;
}

} // namespace ui
