#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace keelstone {
class FBGlobalID;
}
namespace ui {
class FileWrapper;
}

namespace tessaline {

// What the HTML writing of the document model asks of the tool that writes an HTML page:
// the images to write and the objects the page contains or refers to. The tool passes itself
// as the generator for the length of one job.
class TESSALINE_EXPORT HTMLGeneratorProtocol
{
public:
    virtual ~HTMLGeneratorProtocol();

    // The number of images registered so far.
    [[nodiscard]] virtual qsizetype numberOfFigures() = 0;
    // Records an image to write later at the relative path, in the bitmap file type (0 TIFF,
    // 1 BMP, 2 GIF, 3 JPEG, 4 PNG); the count grows by one.
    virtual void addFigureFileWrapperPathType(const core::Ref<ui::FileWrapper> &fileWrapper,
                                              const QString &path, int type) = 0;
    // A section that has been written.
    virtual void registerDoneGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) = 0;
    // A link target; nil is ignored.
    virtual void registerReferencedGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) = 0;
};

} // namespace tessaline
