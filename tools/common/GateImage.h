#pragma once

#include <tools/common/JobtoolExport.h>

#include <platform/core/runtime/Ref.h>

namespace keelstone {
class ProcessGateImage;
}
namespace ui {
class Image;
}

namespace jobtool {

// Images across the process gate. The copy carries the source document of a PDF or EPS
// representation as it was read, else the first bitmap as TIFF; the image reader makes the
// same picture of either.
[[nodiscard]] JOBTOOL_EXPORT core::Ref<keelstone::ProcessGateImage>
gateImageForImage(const ui::Image &image);
// The picture again; nil for no data or data that is no image.
[[nodiscard]] JOBTOOL_EXPORT core::Ref<ui::Image>
imageForGateImage(const keelstone::ProcessGateImage &image);

} // namespace jobtool
