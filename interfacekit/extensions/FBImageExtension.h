#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace ui {
class Image;
}

namespace panelore {

// An image by name from every bundle of the system: the platform's named image when there
// is one, else the first "tiff" resource of that name that the resources look-up finds (the
// main bundle, the registered resources bundles, the loaded libraries). nil when neither
// has it.
[[nodiscard]] PANELORE_EXPORT core::Ref<ui::Image> findImageNamed(const QString &name);

} // namespace panelore
