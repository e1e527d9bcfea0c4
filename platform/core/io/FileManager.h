#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"
#include "platform/core/values/Array.h"

#include <QString>

namespace core {

// Keys of fileAttributesAtPath.
inline const QString FileSize = QStringLiteral("NSFileSize");
// Seconds since 1970-01-01 UTC as a double Number, until the date class is in place.
inline const QString FileModificationDate = QStringLiteral("NSFileModificationDate");
inline const QString FileType = QStringLiteral("NSFileType");
inline const QString FilePosixPermissions = QStringLiteral("NSFilePosixPermissions");
inline const QString FileOwnerAccountID = QStringLiteral("NSFileOwnerAccountID");
inline const QString FileTypeRegular = QStringLiteral("NSFileTypeRegular");
inline const QString FileTypeDirectory = QStringLiteral("NSFileTypeDirectory");
inline const QString FileTypeSymbolicLink = QStringLiteral("NSFileTypeSymbolicLink");
inline const QString FileTypeUnknown = QStringLiteral("NSFileTypeUnknown");

// File operations the system uses. Operations that change files answer whether they
// succeeded and, when asked, why not (`error`: a short text naming the path and the
// system's reason). Nothing follows a symbolic link it removes, copies or moves: the link
// itself is handled. Writes of whole files are atomic (a reader sees the old or the new
// contents, never a part).
class CORE_EXPORT FileManager : public Object
{
    CORE_OBJECT(FileManager)
public:
    static FileManager *defaultManager();

    // Follows links; a dangling link does not exist.
    [[nodiscard]] bool fileExistsAtPath(const QString &path, bool *isDirectory = nullptr) const;
    // With intermediates, missing parents are made and an existing folder is success.
    bool createDirectoryAtPath(const QString &path, bool withIntermediateDirectories = false,
                               int mode = 0777, QString *error = nullptr);
    // Removes a file, a link or a folder with everything in it.
    bool removeFileAtPath(const QString &path, QString *error = nullptr);
    // Copies a file, link or folder tree to a destination that does not exist yet.
    bool copyPath(const QString &source, const QString &destination, QString *error = nullptr);
    // Moves (across file systems by copying) to a destination that does not exist yet.
    bool movePath(const QString &source, const QString &destination, QString *error = nullptr);
    // The names in a folder, sorted; nil when it cannot be read.
    [[nodiscard]] Ref<Array> contentsOfDirectoryAtPath(const QString &path,
                                                       QString *error = nullptr) const;
    [[nodiscard]] Ref<Array> directoryContentsAtPath(const QString &path) const
    {
        return contentsOfDirectoryAtPath(path);
    }
    // Size, modification time, type, permissions and owner; nil when there is no file.
    [[nodiscard]] Ref<Dictionary> fileAttributesAtPath(const QString &path,
                                                       bool traverseLink = true) const;
    // Writes the file atomically; mode -1 keeps the mode of a file it replaces (or the
    // default for a new one). A symbolic link at the path is replaced by the file, never
    // written through; a folder there is refused.
    bool createFileAtPathContents(const QString &path, const Ref<Data> &contents, int mode = -1,
                                  QString *error = nullptr);
    // The whole file; nil when it cannot be read.
    [[nodiscard]] Ref<Data> contentsAtPath(const QString &path) const;
    bool changeCurrentDirectoryPath(const QString &path);
    [[nodiscard]] QString currentDirectoryPath() const;
    // The private temporary folder of the user (InstallPaths::temporaryFolder).
    [[nodiscard]] QString temporaryDirectory() const;
};

} // namespace core
