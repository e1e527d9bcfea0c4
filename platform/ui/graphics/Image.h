#pragma once

#include <platform/ui/UIExport.h>

#include "Canvas.h"
#include "ImageRep.h"

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>

#include <vector>

namespace core {
class Array;
class Data;
} // namespace core

namespace ui {

// An image: representations (bitmaps, or a PDF or EPS document rendered by Ghostscript)
// and a size in points, the first representation's unless set. It works without a
// display. Images with a name are kept in a registry that imageNamed asks first. Drawing
// goes into the current graphics context (nothing without one) and comes out upright in
// flipped and unflipped contexts alike.
class UI_EXPORT Image : public core::Object
{
    CORE_OBJECT(Image)
public:
    Image() = default;
    ~Image() override;

    // An image without representations, of the size.
    static core::Ref<Image> initWithSize(core::Size size);
    // The format is read from the content: PNG, JPEG, GIF, BMP, TIFF, or the first page of
    // a PDF or EPS document. nil for other or damaged data.
    static core::Ref<Image> initWithData(const core::Ref<core::Data> &data);
    // nil when the file cannot be read or is no image.
    static core::Ref<Image> initWithContentsOfFile(const QString &path);
    // The image registered under the name; else the main bundle's resource of that name of
    // type "tiff", "tif" or "png", which then takes the name. nil when there is none.
    static core::Ref<Image> imageNamed(const QString &name);

    // Registers the image under the name (an empty name only drops its old one); NO when
    // another image has the name.
    bool setName(const QString &name);
    [[nodiscard]] const QString &name() const { return _name; }

    [[nodiscard]] core::Size size() const;
    // Drawing scales the representations to the size.
    void setSize(core::Size size);
    [[nodiscard]] bool isValid() const { return !_reps.empty(); }
    [[nodiscard]] core::Ref<core::Array> representations() const;
    void addRepresentation(const core::Ref<ImageRep> &rep);

    // The image as TIFF data: its first representation's pixels; nil without one.
    [[nodiscard]] core::Ref<core::Data> TIFFRepresentation() const;

    // Source-over (or the operation) with the image's bottom-left corner at the point, in
    // flipped and unflipped contexts alike: in a flipped one the image reaches upward
    // from the point.
    void compositeToPointOperation(
        core::Point point, CompositingOperation operation = CompositingOperation::SourceOver) const;
    // The part of the image (in its own points, origin bottom left; the zero rectangle
    // for all of it) into the rectangle, with its alpha multiplied by the fraction.
    void drawInRectFromRectOperationFraction(const core::Rect &rect, const core::Rect &fromRect,
                                             CompositingOperation operation, double fraction) const;

    // How long Ghostscript and ImageMagick may run for one image (30 s by default); a
    // program still running then is stopped and the image is nil.
    static void setRenderTimeLimit(int milliseconds);

private:
    std::vector<core::Ref<ImageRep>> _reps;
    core::Size _size;
    bool _sizeSet = false;
    QString _name;
};

} // namespace ui
