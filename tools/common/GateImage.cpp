/*
 * Converts images to and from the form that passes through the process gate. Going out, an image
 * becomes PDF or TIFF data; coming back, an image is built from that data.
 */
#include "GateImage.h"

#include <persistence/messaging/ProcessGateImage.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/PDFImageRep.h>

namespace jobtool {

core::Ref<keelstone::ProcessGateImage> gateImageForImage(const ui::Image &image)
{
    core::Ref<core::Data> data;
    const core::Ref<core::Array> reps = image.representations();
    // Only the first representation decides the format; PDF is kept as PDF.
    if (reps->count() > 0) {
        if (auto document = core::cast<ui::PDFImageRep>(reps->objectAtIndex(0)))
            data = document->PDFRepresentation();
        else if (auto bitmap = core::cast<ui::BitmapImageRep>(reps->objectAtIndex(0)))
            data = bitmap->TIFFRepresentation();
    }
    // Covers an image without representations, one of another kind, and a representation that gave
    // no data.
    if (!data)
        data = image.TIFFRepresentation();
    return core::make<keelstone::ProcessGateImage>(data);
}

core::Ref<ui::Image> imageForGateImage(const keelstone::ProcessGateImage &image)
{
    // Without data the result is null, so callers must check it.
    if (!image.imageData())
        return {};
    return ui::Image::initWithData(image.imageData());
}

} // namespace jobtool
