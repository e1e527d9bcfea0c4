/*
 * Makes wrappers for files, folders and links and manages what they hold in memory. The factory
 * methods choose the kind, which decides the member that counts: contents, children or
 * destination. Wrappers enter a folder through initDirectoryWithFileWrappers or addFileWrapper;
 * both check the name first and then set the child's file name to its key in the folder, so the
 * two agree. Children are held by reference, so the caller's own wrapper is the one renamed. Dates
 * and permissions are stored as plain numbers and turned into objects on request.
 */
#include "FileWrapper.h"

#include "Workspace.h"

#include <platform/ui/graphics/Image.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Date.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QFileInfo>

#include <cmath>

namespace ui {

CORE_DEFINE_CLASS(FileWrapper, core::Object, "FileWrapper")
{
    c.alias(QStringLiteral("NSFileWrapper"));
}

bool FileWrapper::isValidFilename(const QString &name)
{
    // Only the exact names "." and ".." are refused, so "..." passes. NUL is tested because a
    // QString can hold one, while a system path ends at it.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

core::Ref<FileWrapper>
FileWrapper::initRegularFileWithContents(const core::Ref<core::Data> &contents)
{
    auto w = core::make<FileWrapper>(Kind::RegularFile);
    // Null contents make an empty file, not an error.
    if (contents)
        w->_contents = contents->bytes();
    return w;
}

core::Ref<FileWrapper>
FileWrapper::initDirectoryWithFileWrappers(const core::Ref<core::Dictionary> &wrappers)
{
    auto w = core::make<FileWrapper>(Kind::Directory);
    if (!wrappers)
        return w;
    for (const core::Dictionary::Entry &entry : *wrappers) {
        const QString name = core::textOf(entry.key);
        core::Ref<FileWrapper> child = core::cast<FileWrapper>(entry.value);
        if (!child || !isValidFilename(name))
            core::Exception::raise(
                core::InvalidArgumentException,
                QStringLiteral("initDirectoryWithFileWrappers: bad entry %1").arg(name));
        child->_filename = name;
        // A preferred name the child already has is kept; only a missing one is filled in from the
        // key.
        if (child->_preferredFilename.isEmpty())
            child->_preferredFilename = name;
        // If two keys have the same text, the later entry wins.
        w->_children.insert_or_assign(name, child);
    }
    return w;
}

core::Ref<FileWrapper> FileWrapper::initSymbolicLinkWithDestination(const QString &destination)
{
    auto w = core::make<FileWrapper>(Kind::SymbolicLink);
    w->_destination = destination;
    return w;
}

core::Ref<core::Data> FileWrapper::regularFileContents() const
{
    if (_kind != Kind::RegularFile)
        return {};
    return core::Data::with(_contents);
}

core::Ref<core::Dictionary> FileWrapper::fileWrappers() const
{
    if (_kind != Kind::Directory)
        return {};
    // A new dictionary each time: adding to it or removing from it leaves the folder as it was,
    // but the wrappers in it are the folder's own.
    auto wrappers = core::make<core::MutableDictionary>();
    for (const auto &[name, child] : _children)
        wrappers->setObjectForKey(child, name);
    return wrappers;
}

QString FileWrapper::addFileWrapper(const core::Ref<FileWrapper> &wrapper)
{
    if (_kind != Kind::Directory || !wrapper || !isValidFilename(wrapper->_preferredFilename))
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("addFileWrapper: no folder, or no valid preferred "
                                              "file name"));
    QString name = wrapper->_preferredFilename;
    // With "a.txt" taken it tries "1__a.txt", then "2__a.txt": the number goes before the
    // preferred name each time, so prefixes do not pile up. The name is filled in last, so a "%1"
    // inside it stays as it is.
    for (int n = 1; _children.count(name); ++n)
        name = QStringLiteral("%1__%2").arg(n).arg(wrapper->_preferredFilename);
    wrapper->_filename = name;
    _children.emplace(name, wrapper);
    return name;
}

QString
FileWrapper::addRegularFileWithContentsPreferredFilename(const core::Ref<core::Data> &contents,
                                                         const QString &filename)
{
    // The name is checked by addFileWrapper, which raises before the folder changes.
    core::Ref<FileWrapper> file = initRegularFileWithContents(contents);
    file->_preferredFilename = filename;
    return addFileWrapper(file);
}

core::Ref<core::Dictionary> FileWrapper::fileAttributes() const
{
    auto attributes = core::make<core::MutableDictionary>();
    if (_modified)
        attributes->setObjectForKey(
            core::Date::dateWithTimeIntervalSince1970(double(*_modified) / 1e9),
            core::FileModificationDate);
    if (_permissions)
        attributes->setObjectForKey(core::Number::withInt(*_permissions),
                                    core::FilePosixPermissions);
    return attributes;
}

void FileWrapper::setFileAttributes(const core::Ref<core::Dictionary> &attributes)
{
    if (!attributes)
        return;
    // A missing entry or one of another type casts to null and leaves the stored value alone.
    // Seconds become whole nanoseconds, 1.5 giving 1500000000, rounded because the product may
    // fall just short of a whole number.
    if (auto date = core::cast<core::Date>(attributes->objectForKey(core::FileModificationDate)))
        _modified = qint64(std::llround(date->timeIntervalSince1970() * 1e9));
    if (auto permissions =
            core::cast<core::Number>(attributes->objectForKey(core::FilePosixPermissions)))
        _permissions = int(permissions->intValue()) & 07777;
}

core::Ref<Image> FileWrapper::icon() const
{
    Workspace *workspace = Workspace::sharedWorkspace();
    if (_kind == Kind::Directory)
        return workspace->iconForFileType(FolderFileType);
    // The name in the folder or on disk goes before the preferred one. Only the last suffix
    // counts, so "a.tar.gz" gives "gz"; a link asks with an empty type.
    const QString name = _filename.isEmpty() ? _preferredFilename : _filename;
    return workspace->iconForFileType(_kind == Kind::RegularFile ? QFileInfo(name).suffix()
                                                                 : QString());
}

} // namespace ui
