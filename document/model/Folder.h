#pragma once

#include <formula/TessalineExport.h>

#include "PresentableRootObjectProtocol.h"

#include <document/signature/SignedRoot.h>

#include <persistence/objects/FBObject.h>

namespace ui {
class FileWrapper;
class Image;
} // namespace ui

namespace tessaline {

// A stored set of files (entity "Folder"): a "title", its folder files, and the signature,
// dates, bookmarks and categories of a document. The folder window keeps a copy of the files
// on disk and hands every change back through updateFromFileWrapperWithPath.
class TESSALINE_EXPORT Folder : public keelstone::FBObject,
                                public PresentableRootObjectProtocol,
                                public SignedRoot
{
    CORE_OBJECT(Folder)
public:
    Folder();
    ~Folder() override;

    // The library's "FolderSmall" and "FolderBig", loaded once.
    static core::Ref<ui::Image> smallImage();
    static core::Ref<ui::Image> bigImage();
    // The extensions of files kept as text: "tex", "bib", "m", "c", "h".
    static core::Ref<core::Array> textExtensions();
    // Compared exactly: "TEX" is not a text extension.
    [[nodiscard]] static bool isTextExtension(const QString &extension);

    // "FolderController".
    [[nodiscard]] core::Class *controllerClass() const override;
    [[nodiscard]] core::Ref<keelstone::FBObject> presentableRootObject() override;
    // A folder is not printed: nil.
    [[nodiscard]] core::Ref<keelstone::FBObject> printableRootObject() override;

    [[nodiscard]] QString title();
    void setTitle(const QString &title);
    // The title, "Untitled" when there is none.
    [[nodiscard]] QString string();

    // Mirrors the directory (its wrapper and its path) into "files": files are matched by
    // name (the last of several of one name), new names become new folder files, every file
    // is read again, and files whose names are gone leave the folder. A file kept as text
    // whose contents are not UTF-8 is kept as data instead, so that nothing is lost.
    void updateFromFileWrapperWithPath(const core::Ref<ui::FileWrapper> &wrapper,
                                       const QString &path);

    void awakeFromInsertionInEditingContext(
        const core::Ref<keelstone::FBEditingContext> &context) override;
    void
    awakeFromFetchInEditingContext(const core::Ref<keelstone::FBEditingContext> &context) override;
    void invalidate() override;
    // Stores the signature (a placeholder one for "Dummy User" of "Brambleton Corporation"
    // when there is none) and the date of modification.
    [[nodiscard]] core::Ref<core::Exception> validateForSave() override;

protected:
    [[nodiscard]] keelstone::FBObject &signedObject() override { return *this; }
};

} // namespace tessaline
