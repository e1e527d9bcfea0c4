#pragma once

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace core {
class Bundle;
}
namespace ui {
class Image;
}

namespace tessaline {

// Tessaline's own resources bundle, found through the library's declaration whether or not
// anyone registered it under "Tessaline"; nil when its folder is missing.
core::Ref<core::Bundle> tessalineBundle();
// The text of the key in the bundle's default string table; the key itself when the table
// lacks it.
QString tessalineLocalizedString(const QString &key);
// The bundle's TIFF image of that name; nil when it is missing or unreadable.
core::Ref<ui::Image> tessalineImageNamed(const QString &name);

} // namespace tessaline
