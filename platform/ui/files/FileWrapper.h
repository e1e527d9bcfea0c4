#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <map>
#include <optional>

namespace core {
class Data;
class Dictionary;
} // namespace core

namespace ui {

class Image;

// A file, a folder with its files, or a symbolic link, held in memory: read from disk,
// made from contents, or read from its serialized representation, and written to disk
// again. A folder's wrappers are keyed by their file names. Every name inside a wrapper is
// one path component (not empty, ".", "..", nor holding "/" or NUL): adding or reading any
// other is refused, and writing checks them again, so a wrapper from stored data cannot
// write outside its folder. Writing never follows a symbolic link: one at the target is
// replaced, and a link wrapper is written as a link.
//
// The serialized representation is the system's own versioned binary form (stored in the
// database and in document archives): a wrapper with its name, kind, modification date,
// permissions, contents and, for a folder, every wrapper inside it. The one reader,
// readSerializedRepresentation, refuses damaged or truncated data with an error and reads
// every older version.
//
// The buffers of files read from disk are kept for later reads when their wrappers go (up to
// 64 MB for the process): a folder read again and again reuses its memory.
class UI_EXPORT FileWrapper : public core::Object
{
    CORE_OBJECT(FileWrapper)
public:
    enum class Kind
    {
        RegularFile,
        Directory,
        SymbolicLink
    };

    // The file, folder (with everything in it) or link at the path; a link is not followed
    // and other kinds of files inside a folder are left out. nil when nothing is there or
    // it cannot be read.
    static core::Ref<FileWrapper> initWithPath(const QString &path);
    static core::Ref<FileWrapper>
    initRegularFileWithContents(const core::Ref<core::Data> &contents);
    // Names to wrappers (nil: an empty folder); each takes its key as file name. Raises the
    // invalid-argument exception for a name that is not one path component.
    static core::Ref<FileWrapper>
    initDirectoryWithFileWrappers(const core::Ref<core::Dictionary> &wrappers);
    static core::Ref<FileWrapper> initSymbolicLinkWithDestination(const QString &destination);
    // nil for data that is not a whole, sound representation.
    static core::Ref<FileWrapper>
    initWithSerializedRepresentation(const core::Ref<core::Data> &data);
    // The reader of serialized representations: the wrapper, or why the data was refused.
    static core::Result<core::Ref<FileWrapper>> readSerializedRepresentation(QByteArrayView bytes);
    [[nodiscard]] core::Ref<core::Data> serializedRepresentation() const;

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] bool isRegularFile() const { return _kind == Kind::RegularFile; }
    [[nodiscard]] bool isDirectory() const { return _kind == Kind::Directory; }
    [[nodiscard]] bool isSymbolicLink() const { return _kind == Kind::SymbolicLink; }

    // A file's contents; nil for a folder or a link.
    [[nodiscard]] core::Ref<core::Data> regularFileContents() const;
    // A link's destination; empty for others.
    [[nodiscard]] const QString &symbolicLinkDestination() const { return _destination; }
    // A folder's wrappers by name, sorted by name; nil for a file or a link.
    [[nodiscard]] core::Ref<core::Dictionary> fileWrappers() const;
    // Adds the wrapper under its preferred file name (made unique with a number and "__"
    // when taken) and answers that name. Raises the invalid-argument exception when the
    // receiver is no folder or the preferred name is not one path component.
    QString addFileWrapper(const core::Ref<FileWrapper> &wrapper);
    QString addRegularFileWithContentsPreferredFilename(const core::Ref<core::Data> &contents,
                                                        const QString &filename);

    // The name the wrapper would like to have, and the name it has on disk or in its folder.
    [[nodiscard]] const QString &preferredFilename() const { return _preferredFilename; }
    void setPreferredFilename(const QString &name) { _preferredFilename = name; }
    [[nodiscard]] const QString &filename() const { return _filename; }
    void setFilename(const QString &name) { _filename = name; }

    // The modification date (core::FileModificationDate, a Date) and permissions
    // (core::FilePosixPermissions, a Number), where known.
    [[nodiscard]] core::Ref<core::Dictionary> fileAttributes() const;
    void setFileAttributes(const core::Ref<core::Dictionary> &attributes);

    // Writes the wrapper at the path, whose last component is its name; an existing file,
    // link or folder there is replaced. Atomic either way: the wrapper is written beside
    // the target and moved into place. With updateFilenames the wrappers take the names
    // written. NO when a name is refused or writing failed (nothing is left behind).
    bool writeToFileAtomicallyUpdateFilenames(const QString &path, bool atomically,
                                              bool updateFilenames);
    // YES when what is at the path differs from the wrapper: a kind, an entry of a folder,
    // a link's destination, a file's size or modification date.
    [[nodiscard]] bool needsToBeUpdatedFromPath(const QString &path) const;
    // Reads the path again when it differs; YES when the wrapper changed.
    bool updateFromPath(const QString &path);

    // The picture of the file's type; the folder picture for a folder.
    [[nodiscard]] core::Ref<Image> icon() const;

    // Whether the name is one path component.
    [[nodiscard]] static bool isValidFilename(const QString &name);

    explicit FileWrapper(Kind kind = Kind::RegularFile) : _kind(kind) {}
    ~FileWrapper() override;

private:
    friend class FileWrapperFormat;
    friend class FileWrapperDisk;

    Kind _kind;
    QByteArray _contents;
    QString _destination;
    std::map<QString, core::Ref<FileWrapper>> _children;
    QString _preferredFilename;
    QString _filename;
    std::optional<qint64> _modified; // nanoseconds since 1970
    std::optional<int> _permissions;
};

} // namespace ui
