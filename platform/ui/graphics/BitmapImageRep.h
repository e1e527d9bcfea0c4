#pragma once

#include <platform/ui/UIExport.h>

#include "ImageRep.h"

#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

namespace ui {

// The platform's bitmap file types, kept as these numbers in settings and stored data.
enum BitmapImageFileType : int
{
    TIFFFileType = 0,
    BMPFileType = 1,
    GIFFileType = 2,
    JPEGFileType = 3,
    PNGFileType = 4
};

// A bitmap: pixels read from PNG, JPEG, GIF, BMP or TIFF data (the format is read from the
// content; the first frame of an animation or the first page of a TIFF), or taken from a
// QImage at the Qt border. It writes itself in each bitmap file type; GIF goes through
// ImageMagick's convert, run as a task in the private temporary folder.
class UI_EXPORT BitmapImageRep : public ImageRep
{
    CORE_OBJECT(BitmapImageRep)
public:
    // nil when the data is not a bitmap of those formats, or is damaged.
    static core::Ref<BitmapImageRep> imageRepWithData(const core::Ref<core::Data> &data);
    static core::Ref<BitmapImageRep> initWithData(const core::Ref<core::Data> &data)
    {
        return imageRepWithData(data);
    }
    // nil for a null image.
    static core::Ref<BitmapImageRep> initWithQImage(const QImage &image);

    // The bitmap in the file type; the properties are not read. JPEG and BMP have no alpha:
    // their pixels are put on white. nil for an unknown type or when writing failed.
    [[nodiscard]] core::Ref<core::Data>
    representationUsingTypeProperties(int fileType,
                                      const core::Ref<core::Dictionary> &properties = {}) const;
    [[nodiscard]] core::Ref<core::Data> TIFFRepresentation() const
    {
        return representationUsingTypeProperties(TIFFFileType);
    }

    explicit BitmapImageRep(QImage pixels = {});
};

} // namespace ui
