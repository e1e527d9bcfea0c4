/*
 * Turns encoded image bytes into an object that holds the pixels, and those pixels back into
 * bytes; decoding and encoding themselves are left to imageio. Missing data, a null image or a
 * codec error ends in an empty reference, so callers test the result.
 */
#include "BitmapImageRep.h"

#include "ImageIO_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>

namespace ui {

CORE_DEFINE_CLASS(BitmapImageRep, ImageRep, "BitmapImageRep")
{
    c.alias(QStringLiteral("NSBitmapImageRep"));
}

BitmapImageRep::BitmapImageRep(QImage pixels) : ImageRep(std::move(pixels)) {}

core::Ref<BitmapImageRep> BitmapImageRep::imageRepWithData(const core::Ref<core::Data> &data)
{
    if (!data)
        return {};
    core::Result<QImage> image = imageio::readBitmap(data->bytes());
    if (!image)
        return {};
    return core::make<BitmapImageRep>(std::move(image.value()));
}

core::Ref<BitmapImageRep> BitmapImageRep::initWithQImage(const QImage &image)
{
    if (image.isNull())
        return {};
    return core::make<BitmapImageRep>(image);
}

core::Ref<core::Data>
BitmapImageRep::representationUsingTypeProperties(int fileType,
                                                  const core::Ref<core::Dictionary> &) const
{
    // The number goes on unchecked, so writeBitmap is what turns down an unknown type.
    core::Result<QByteArray> bytes = imageio::writeBitmap(_pixels, fileType);
    if (!bytes)
        return {};
    return core::Data::with(std::move(bytes.value()));
}

} // namespace ui
