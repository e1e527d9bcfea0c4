// The gate's image call: the picture crosses by copy, as data from which the application makes
// the same image. Kept apart from the gate client, so that a tool that sends no image links no
// graphics layer.
#include "MainController.h"

#include "GateImage.h"

#include <persistence/messaging/FBProxy.h>
#include <persistence/messaging/ProcessGateImage.h>

#include <platform/core/values/Data.h>

namespace jobtool {

core::Ref<core::Data> MainController::TIFFRepresentationForImage(const ui::Image &image)
{
    return core::cast<core::Data>(
        _rootProxy->perform("TIFFRepresentationForImage:", {core::Id(gateImageForImage(image))})
            .object());
}

} // namespace jobtool
