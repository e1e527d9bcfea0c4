/*
 * Moves one stored file between its database values and the disk, and answers for it in lists and
 * links. writeToDirectory turns text or data into a file and records the path that
 * removeFileFromDisk later uses, so a removal depends on an earlier write by the same object.
 * Questions about the folder go through the inverse relationship: presentableRootObject finds the
 * owner, and the link text is that owner's title.
 */
#include "FolderFile.h"

#include "Folder.h"
#include "FolderFile_p.h"
#include "TessalineBundle_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/io/FileManager.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/files/Workspace.h>
#include <platform/ui/graphics/Image.h>

namespace tessaline {

CORE_DEFINE_CLASS(FolderFile, keelstone::FBObject, "FolderFile")
{
    c.method("itemTitle", [](FolderFile &f) { return f.itemTitle(); });
    c.method("itemImage", [](FolderFile &f) { return f.itemImage(); });
    c.method("path", [](FolderFile &f) { return core::str(f.path()); });
    c.method("presentableRootObject", [](FolderFile &f) { return f.presentableRootObject(); });
    c.method("printableRootObject", [](FolderFile &f) { return f.printableRootObject(); });
}

FolderFile::FolderFile() = default;
FolderFile::~FolderFile() = default;

core::Ref<ui::Image> FolderFile::directoryImage()
{
    static const core::Ref<ui::Image> image = tessalineImageNamed(QStringLiteral("Folder"));
    return image;
}

QString FolderFile::name()
{
    return core::textOf(valueForKey(QStringLiteral("name")));
}

bool FolderFile::writeToDirectory(const QString &directory)
{
    // Other users and imported archives write the name: it must stay one name in the
    // directory, or a later removal would delete what lies elsewhere.
    const QString fileName = name();
    if (!ui::FileWrapper::isValidFilename(fileName))
        return false;
    _path = directory + u'/' + fileName;
    const auto text = core::cast<core::String>(valueForKey(QStringLiteral("text")));
    const auto data = core::cast<core::Data>(valueForKey(QStringLiteral("data")));
    // Text wins when both values are present, and empty text still counts as text and gives zero
    // bytes. Data is unpacked only when there is no text and it has at least one byte.
    if (text || !data || data->length() == 0) {
        const QByteArray bytes = text ? text->string().toUtf8() : QByteArray();
        return core::FileManager::defaultManager()->createFileAtPathContents(
            _path, core::Data::with(bytes));
    }
    const auto wrapper = ui::FileWrapper::initWithSerializedRepresentation(data);
    if (!wrapper)
        return false;
    // The flag lives in memory alone: an object fresh from the database answers false until its
    // wrapper is unpacked here or Folder sets the flag.
    _isDirectory = wrapper->isDirectory();
    return wrapper->writeToFileAtomicallyUpdateFilenames(_path, true, true);
}

bool FolderFile::removeFileFromDisk()
{
    return !_path.isEmpty() && core::FileManager::defaultManager()->removeFileAtPath(_path);
}

core::Ref<core::String> FolderFile::itemTitle()
{
    return core::cast<core::String>(valueForKey(QStringLiteral("name")));
}

core::Ref<ui::Image> FolderFile::itemImage()
{
    // Asked before the cached icon, so a file that becomes a directory shows the folder image even
    // when an icon was already loaded.
    if (_isDirectory)
        return directoryImage();
    if (!_image)
        _image = ui::Workspace::sharedWorkspace()->iconForFileType(fileNameExtension(name()));
    return _image;
}

QString FolderFile::linkRepresentationWithLink(Link *)
{
    const auto folder = core::cast<Folder>(presentableRootObject());
    const QString title = folder ? folder->title() : QString();
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

core::Ref<core::AttributedString> FolderFile::attributedLinkRepresentationWithLink(Link *link)
{
    return core::AttributedString::with(linkRepresentationWithLink(link));
}

core::Ref<keelstone::FBObject> FolderFile::presentableRootObject()
{
    // The far side of Folder's "files", kept up by the calls there that change both sides; a file
    // that has left its folder answers null.
    return core::cast<keelstone::FBObject>(valueForKey(QStringLiteral("backTo_Folder_files")));
}

core::Ref<keelstone::FBObject> FolderFile::printableRootObject()
{
    return {};
}

} // namespace tessaline
