/*
 * Reads a stored file wrapper back and tests its file name's extension, with nil passing through
 * both steps.
 */
#include "PropertyFile_p.h"

#include <platform/core/values/Data.h>
#include <platform/ui/files/FileWrapper.h>

#include <QFileInfo>

namespace tessaline {

core::Ref<ui::FileWrapper> fileWrapperFromData(const core::Id &data)
{
    const auto bytes = core::cast<core::Data>(data);
    return bytes ? ui::FileWrapper::initWithSerializedRepresentation(bytes) : nullptr;
}

bool fileExtensionIs(const core::Ref<ui::FileWrapper> &wrapper, QStringView upperCaseExtension)
{
    // Only the part after the last dot counts: "a.tar.gz" matches "GZ", never "gz".
    return wrapper &&
           QFileInfo(wrapper->preferredFilename()).suffix().toUpper() == upperCaseExtension;
}

} // namespace tessaline
