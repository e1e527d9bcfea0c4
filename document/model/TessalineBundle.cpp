#include "TessalineBundle_p.h"

#include <platform/core/system/Bundle.h>
#include <platform/ui/graphics/Image.h>

namespace tessaline {

namespace {
// Declares Frameworks/Tessaline.framework as a loaded library's bundle, so that programs that
// call no initialiser (the job tools) find the library's resources.
const core::FrameworkRegistrar tessalineFramework{"Tessaline"};
} // namespace

core::Ref<core::Bundle> tessalineBundle()
{
    return core::Bundle::bundleForLibrary(QStringLiteral("Tessaline"));
}

QString tessalineLocalizedString(const QString &key)
{
    const core::Ref<core::Bundle> bundle = tessalineBundle();
    return bundle ? bundle->localizedStringForKeyValueTable(key, QString(), QString()) : key;
}

core::Ref<ui::Image> tessalineImageNamed(const QString &name)
{
    const core::Ref<core::Bundle> bundle = tessalineBundle();
    const QString path =
        bundle ? bundle->pathForResourceOfType(name, QStringLiteral("tiff")) : QString();
    return path.isEmpty() ? nullptr : ui::Image::initWithContentsOfFile(path);
}

} // namespace tessaline
