/*
 * Tries the platform's named images first and searches the bundles only on a miss, where a null
 * path means that no resource was found.
 */
#include "FBImageExtension.h"

#include <persistence/foundation/FBBundleExtension.h>

#include <platform/ui/graphics/Image.h>

namespace panelore {

core::Ref<ui::Image> findImageNamed(const QString &name)
{
    if (core::Ref<ui::Image> named = ui::Image::imageNamed(name))
        return named;
    const QString path =
        keelstone::FBBundleExtension::pathForResourceOfType(name, QStringLiteral("tiff"));
    return path.isNull() ? core::Ref<ui::Image>() : ui::Image::initWithContentsOfFile(path);
}

} // namespace panelore
