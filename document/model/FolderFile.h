#pragma once

#include <formula/TessalineExport.h>

#include "LinkTargetProtocol.h"

#include <persistence/objects/FBObject.h>

namespace ui {
class Image;
}

namespace tessaline {

// One file of a folder (entity "FolderFile"): its "name", and either its "text" (files whose
// extension is a text extension of Folder) or, for any other file or directory, the
// serialized file wrapper in "data". In memory it remembers where it was last written and
// whether it is a directory.
class TESSALINE_EXPORT FolderFile : public keelstone::FBObject, public LinkTargetProtocol
{
    CORE_OBJECT(FolderFile)
public:
    FolderFile();
    ~FolderFile() override;

    // Writes the file into the directory under its name, atomically: its text as UTF-8, else
    // the wrapper rebuilt from "data" (whose directory flag it takes over); a file with
    // neither is written empty, since a missing file would read as deleted at the next
    // check. The name comes from the database: one that is not a single path component is
    // never joined to a path, and the answer is NO, as for a failed write.
    bool writeToDirectory(const QString &directory);
    // Removes what writeToDirectory wrote; NO when it never wrote or removing failed.
    bool removeFileFromDisk();
    [[nodiscard]] const QString &path() const { return _path; }
    [[nodiscard]] bool isDirectory() const { return _isDirectory; }
    void setIsDirectory(bool isDirectory) { _isDirectory = isDirectory; }

    [[nodiscard]] QString name();
    [[nodiscard]] core::Ref<core::String> itemTitle();
    // The library's "Folder" image for a directory, else the icon of the name's extension.
    [[nodiscard]] core::Ref<ui::Image> itemImage();

    // The owning folder's title, "Untitled" when it is empty: a link to a file names its
    // folder, and carries no number (the protocol's fillLabel leaves the text).
    [[nodiscard]] QString linkRepresentationWithLink(Link *link) override;
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) override;
    // The owning folder.
    [[nodiscard]] core::Ref<keelstone::FBObject> presentableRootObject() override;
    [[nodiscard]] core::Ref<keelstone::FBObject> printableRootObject() override;

    // The "Folder" image of directories, loaded once.
    static core::Ref<ui::Image> directoryImage();

private:
    QString _path;
    bool _isDirectory = false;
    core::Ref<ui::Image> _image;
};

} // namespace tessaline
