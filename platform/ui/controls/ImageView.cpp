#include "ImageView.h"

#include <platform/ui/graphics/Image.h>

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(ImageView, Control, "ImageView")
{
    c.alias(QStringLiteral("NSImageView"));
    c.method("image", &ImageView::image);
    c.method("setImage:",
             [](ImageView &v, const core::Id &i) { v.setImage(core::cast<Image>(i)); });
}

ImageView::ImageView() : ImageView(core::Rect(0, 0, 48, 48)) {}

ImageView::ImageView(const core::Rect &frame) : Control(frame, core::make<ImageCell>()) {}

ImageView::~ImageView() = default;

ImageCell &ImageView::imageCell() const
{
    return static_cast<ImageCell &>(*cell());
}

core::Ref<Image> ImageView::image() const
{
    return imageCell().image();
}

void ImageView::setImage(const core::Ref<Image> &image)
{
    imageCell().setObjectValue(image);
}

bool ImageView::isEditable() const
{
    return imageCell().isEditable();
}

void ImageView::setEditable(bool flag)
{
    imageCell().setEditable(flag);
}

ImageScaling ImageView::imageScaling() const
{
    return imageCell().imageScaling();
}

void ImageView::setImageScaling(ImageScaling scaling)
{
    imageCell().setImageScaling(scaling);
}

ImageAlignment ImageView::imageAlignment() const
{
    return imageCell().imageAlignment();
}

void ImageView::setImageAlignment(ImageAlignment alignment)
{
    imageCell().setImageAlignment(alignment);
}

ImageFrameStyle ImageView::imageFrameStyle() const
{
    return imageCell().imageFrameStyle();
}

void ImageView::setImageFrameStyle(ImageFrameStyle style)
{
    imageCell().setImageFrameStyle(style);
}

void ImageView::drawRect(const core::Rect &)
{
    imageCell().drawWithFrameInView(bounds(), this);
}

void ImageView::updateWidget()
{
    setNeedsDisplay(true);
}

} // namespace ui
