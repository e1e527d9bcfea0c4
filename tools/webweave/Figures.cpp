// Figure files: each queued figure becomes a bitmap of its queued type in the output folder.
// A bitmap picture is written from its own pixels; a vector one (PDF, EPS) is rendered to TIFF
// by the application through the gate, and written from that.
#include "MainController.h"

#include <platform/core/io/FileManager.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/files/Workspace.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Image.h>

#include <QFileInfo>

namespace webweave {

namespace {

// The picture of the wrapper: its contents, else its icon, else the icon of its name's type.
core::Ref<ui::Image> imageOf(const ui::FileWrapper &wrapper)
{
    if (auto contents = wrapper.regularFileContents())
        if (auto image = ui::Image::initWithData(contents))
            return image;
    if (auto icon = wrapper.icon())
        return icon;
    return ui::Workspace::sharedWorkspace()->iconForFileType(
        QFileInfo(wrapper.preferredFilename()).suffix());
}

core::Ref<ui::BitmapImageRep> firstBitmapOf(const ui::Image &image)
{
    const core::Ref<core::Array> reps = image.representations();
    for (const core::Id &each : *reps)
        if (auto bitmap = core::cast<ui::BitmapImageRep>(each))
            return bitmap;
    return nullptr;
}

} // namespace

core::Ref<core::Data> MainController::figureData(const core::Dictionary &figure)
{
    auto wrapper = core::cast<ui::FileWrapper>(figure.objectForKey(QStringLiteral("fileWrapper")));
    auto type = core::cast<core::Number>(figure.objectForKey(QStringLiteral("fileType")));
    const auto image = wrapper ? imageOf(*wrapper) : nullptr;
    if (!image || !type)
        return nullptr;
    auto bitmap = firstBitmapOf(*image);
    if (!bitmap) {
        // Vector pictures are rendered by the application, whose answer is outside input too:
        // only a bitmap read from it is written.
        auto tiff = TIFFRepresentationForImage(*image);
        bitmap = tiff ? ui::BitmapImageRep::imageRepWithData(tiff) : nullptr;
    }
    return bitmap ? bitmap->representationUsingTypeProperties(type->intValue()) : nullptr;
}

bool MainController::writeFigure(const core::Dictionary &figure, const QString &folder)
{
    // A figure without a file keeps its number and writes nothing.
    if (!figure.objectForKey(QStringLiteral("fileWrapper")))
        return true;
    // The walk's own "./figure<N>.<extension>": its last component names the file.
    const QString name =
        QFileInfo(core::textOf(figure.objectForKey(QStringLiteral("path")))).fileName();
    const QString path = folder + u'/' + name;
    const auto data = figureData(figure);
    if (name.isEmpty() || !data ||
        !core::FileManager::defaultManager()->createFileAtPathContents(path, data)) {
        printLocalizedStringArgument(QStringLiteral("FileSaveError"), core::Id(core::str(path)));
        return false;
    }
    return true;
}

} // namespace webweave
