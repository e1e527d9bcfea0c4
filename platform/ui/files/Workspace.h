#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>
#include <QStringList>

class QUrl;

namespace ui {

class Image;

// The file type of folders for iconForFileType (the platform's code of folders).
inline const QString FolderFileType = QStringLiteral("'fldr'");

// What the workspace hands its work to: the desktop's opener of files and folders, and
// the start of a program with an argument list. The test main puts a recorder in its
// place, so that tests open nothing.
class UI_EXPORT WorkspaceOpener
{
public:
    virtual ~WorkspaceOpener();
    // The desktop's opener of a local file or folder URL; whether it took the URL.
    virtual bool openURL(const QUrl &url) = 0;
    // Starts the program (a full path) with the arguments, never through a shell.
    virtual bool launchApplication(const QString &program, const QStringList &arguments) = 0;
};

// The platform's workspace: opening files with the applications the desktop assigns,
// starting a named application on a file, and icons of file types. Icons come from the
// MIME database and the icon theme, else from pictures of the library (a generic document
// and a folder), so that a process without a display gets them too.
class UI_EXPORT Workspace : public core::Object
{
    CORE_OBJECT(Workspace)
public:
    static Workspace *sharedWorkspace();

    // Replaces the opener (nullptr: the desktop's again). Not owned: it must outlive its use.
    static void setOpener(WorkspaceOpener *opener);

    // Opens an existing file or folder with the desktop's opener; NO when there is no such
    // file or the opener refused.
    bool openFile(const QString &path);
    // The same for a file written to the temporary folder.
    bool openTempFile(const QString &path);
    // Starts the application on the file, the path its only argument. The application is a
    // full path to an executable program or a program name found on PATH; anything else
    // (a Mac application bundle) answers NO.
    bool openFileWithApplication(const QString &path, const QString &application);
    // Opens the folder that holds the file (the root path when the file is empty).
    bool selectFileInFileViewerRootedAtPath(const QString &path, const QString &rootPath);
    // Nothing to do here: file viewers watch the folders themselves.
    void noteFileSystemChanged(const QString &path);

    // The icon of a file name extension ("pdf"; the empty type: a generic document), or
    // of folders (FolderFileType).
    [[nodiscard]] core::Ref<Image> iconForFileType(const QString &type);
    // The icon of the file at the path: the folder picture for a folder, else by extension.
    [[nodiscard]] core::Ref<Image> iconForFile(const QString &path);

private:
    Workspace() = default;
};

} // namespace ui
