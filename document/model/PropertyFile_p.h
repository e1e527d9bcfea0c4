#pragma once

#include <platform/core/runtime/Fwd.h>

#include <QStringView>

namespace ui {
class FileWrapper;
}

namespace tessaline {

// The file wrapper stored in a figure's or attached file's "data"; nil without data or for
// data that is no whole serialized wrapper.
[[nodiscard]] core::Ref<ui::FileWrapper> fileWrapperFromData(const core::Id &data);
// Whether the wrapper's preferred file name has that extension, compared in upper case.
[[nodiscard]] bool fileExtensionIs(const core::Ref<ui::FileWrapper> &wrapper,
                                   QStringView upperCaseExtension);

} // namespace tessaline
