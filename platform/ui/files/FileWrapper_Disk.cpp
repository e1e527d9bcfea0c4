// File wrappers on disk: reading a path, writing a wrapper, and comparing the two. Names
// come from stored data, so every name is checked before it becomes a path, and nothing
// written here goes through a symbolic link: new files are made with O_EXCL | O_NOFOLLOW
// in a private folder beside the target and moved into place.
#include "FileWrapper.h"

#include <platform/core/runtime/Log.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool statOf(const QString &path, struct stat &st)
{
    return ::lstat(native(path).constData(), &st) == 0;
}

QString linkDestination(const QString &path)
{
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(native(path).constData(), buffer.data(), size_t(buffer.size()));
    return n > 0 ? QFile::decodeName(buffer.left(n)) : QString();
}

// The names in a folder, without "." and "..".
QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Buffers of files read from disk, kept when their wrappers go, for the next read. A folder
// checked every few seconds holds every file at once; without the reserve each check would
// take fresh pages from the kernel for all of them (the allocator hands a freed heap back)
// and fault each page in again, which costs far more than reading the files. A buffer is
// kept only when nothing else shares it, within a bound on what the reserve holds, and is
// taken for a file that it fits without wasting more than half of it.
class ContentsReserve
{
public:
    static constexpr qsizetype Limit = qsizetype(64) << 20;
    static constexpr qsizetype Smallest = 1024;

    // An unshared buffer with room for the size; empty when none fits.
    QByteArray take(qsizetype size)
    {
        if (size <= 0)
            return {};
        const std::lock_guard lock(_mutex);
        const auto it = _buffers.lower_bound(size);
        if (it == _buffers.end() || it->first > 2 * size + 4096)
            return {};
        QByteArray buffer = std::move(it->second);
        _held -= it->first;
        _buffers.erase(it);
        return buffer;
    }

    void give(QByteArray &&bytes)
    {
        const qsizetype capacity = bytes.capacity();
        if (!bytes.isDetached() || capacity < Smallest || capacity > Limit / 8)
            return;
        const std::lock_guard lock(_mutex);
        if (_held + capacity > Limit)
            return;
        _held += capacity;
        _buffers.emplace(capacity, std::move(bytes));
    }

private:
    std::mutex _mutex;
    std::multimap<qsizetype, QByteArray> _buffers; // by capacity
    qsizetype _held = 0;
};

// Never destroyed: wrappers may go after the end of main.
ContentsReserve &contentsReserve()
{
    static auto *reserve = new ContentsReserve;
    return *reserve;
}

// The bytes of the regular file of that size (when it was looked at), read through one
// descriptor that follows no link, into a buffer of the reserve where one fits. A file that
// grew meanwhile is read to its end. nullopt when it cannot be read.
std::optional<QByteArray> readContents(const QString &path, qsizetype expected)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes = contentsReserve().take(expected);
    bytes.resize(expected);
    qsizetype done = 0;
    bool failed = false;
    for (;;) {
        char more[4096];
        const bool full = done == bytes.size();
        const ssize_t n = full ? ::read(fd, more, sizeof more)
                               : ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        if (full)
            bytes.append(more, n);
        done += n;
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    bytes.resize(done);
    return bytes;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

class FileWrapperDisk
{
public:
    static core::Ref<FileWrapper> read(const QString &path)
    {
        struct stat st
        {
        };
        if (!statOf(path, st))
            return {};
        core::Ref<FileWrapper> w;
        if (S_ISREG(st.st_mode)) {
            std::optional<QByteArray> contents = readContents(path, qsizetype(st.st_size));
            if (!contents)
                return {};
            w = core::make<FileWrapper>(FileWrapper::Kind::RegularFile);
            w->_contents = std::move(*contents);
        } else if (S_ISLNK(st.st_mode)) {
            w = core::make<FileWrapper>(FileWrapper::Kind::SymbolicLink);
            w->_destination = linkDestination(path);
            if (w->_destination.isEmpty())
                return {};
        } else if (S_ISDIR(st.st_mode)) {
            w = core::make<FileWrapper>(FileWrapper::Kind::Directory);
            for (const QString &name : entriesOf(path)) {
                // Pipes, sockets and devices have no place in a wrapper.
                if (core::Ref<FileWrapper> child = read(path + QLatin1Char('/') + name)) {
                    child->_filename = name;
                    child->_preferredFilename = name;
                    w->_children.emplace(name, child);
                }
            }
        } else {
            return {};
        }
        w->_modified = nanoseconds(st.st_mtim);
        w->_permissions = int(st.st_mode & 07777);
        w->_filename = w->_preferredFilename = QFileInfo(path).fileName();
        return w;
    }

    // Makes the wrapper anew at the path, which must not exist; nothing is followed.
    static bool create(const FileWrapper &w, const QString &path, QString *error)
    {
        const QByteArray where = native(path);
        switch (w._kind) {
        case FileWrapper::Kind::RegularFile: {
            const int fd = ::open(where.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0)
                return failed(path, error);
            const bool written = writeAll(fd, w._contents);
            if (::close(fd) != 0 || !written)
                return failed(path, error);
            break;
        }
        case FileWrapper::Kind::SymbolicLink:
            if (::symlink(native(w._destination).constData(), where.constData()) != 0)
                return failed(path, error);
            break;
        case FileWrapper::Kind::Directory:
            if (::mkdir(where.constData(), 0700) != 0)
                return failed(path, error);
            for (const auto &[name, child] : w._children) {
                if (!FileWrapper::isValidFilename(name)) {
                    *error = QStringLiteral("refused file name \"%1\" in %2").arg(name, path);
                    return false;
                }
                if (!create(*child, path + QLatin1Char('/') + name, error))
                    return false;
            }
            break;
        }
        return finish(w, where);
    }

    static void takeNames(FileWrapper &w, const QString &name)
    {
        w._filename = name;
        for (auto &[key, child] : w._children)
            takeNames(*child, key);
    }

    static bool differs(const FileWrapper &w, const QString &path)
    {
        struct stat st
        {
        };
        if (!statOf(path, st))
            return true;
        switch (w._kind) {
        case FileWrapper::Kind::RegularFile:
            return !S_ISREG(st.st_mode) || st.st_size != w._contents.size() || !w._modified ||
                   nanoseconds(st.st_mtim) != *w._modified;
        case FileWrapper::Kind::SymbolicLink:
            return !S_ISLNK(st.st_mode) || linkDestination(path) != w._destination;
        case FileWrapper::Kind::Directory: {
            if (!S_ISDIR(st.st_mode))
                return true;
            QStringList names = entriesOf(path);
            // Entries that a wrapper leaves out (pipes, sockets) do not count.
            names.removeIf([&](const QString &name) {
                struct stat entry
                {
                };
                return statOf(path + QLatin1Char('/') + name, entry) && !S_ISREG(entry.st_mode) &&
                       !S_ISDIR(entry.st_mode) && !S_ISLNK(entry.st_mode);
            });
            if (size_t(names.size()) != w._children.size())
                return true;
            for (const QString &name : names) {
                auto it = w._children.find(name);
                if (it == w._children.end() || differs(*it->second, path + QLatin1Char('/') + name))
                    return true;
            }
            return false;
        }
        }
        return true;
    }

    static void take(FileWrapper &into, const FileWrapper &from)
    {
        into._kind = from._kind;
        into._contents = from._contents;
        into._destination = from._destination;
        into._children = from._children;
        into._modified = from._modified;
        into._permissions = from._permissions;
    }

private:
    static bool failed(const QString &path, QString *error)
    {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }

    // Permissions and date, after the contents (writing into a folder changes its date).
    // Stored permissions never give set-user or set-group rights, and the owner keeps the
    // right to change and remove what was written.
    static bool finish(const FileWrapper &w, const QByteArray &where)
    {
        if (w._kind != FileWrapper::Kind::SymbolicLink) {
            int mode =
                w._permissions.value_or(w._kind == FileWrapper::Kind::Directory ? 0755 : 0644);
            mode = (mode & 0777) | (w._kind == FileWrapper::Kind::Directory ? 0700 : 0600);
            if (::chmod(where.constData(), mode_t(mode)) != 0)
                return false;
        }
        if (w._modified) {
            struct timespec times[2];
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_sec = time_t(*w._modified / 1000000000);
            times[1].tv_nsec = long(*w._modified % 1000000000);
            if (times[1].tv_nsec < 0) {
                times[1].tv_nsec += 1000000000;
                --times[1].tv_sec;
            }
            ::utimensat(AT_FDCWD, where.constData(), times, AT_SYMLINK_NOFOLLOW);
        }
        return true;
    }
};

FileWrapper::~FileWrapper()
{
    if (_kind == Kind::RegularFile)
        contentsReserve().give(std::move(_contents));
}

core::Ref<FileWrapper> FileWrapper::initWithPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    return FileWrapperDisk::read(path);
}

bool FileWrapper::writeToFileAtomicallyUpdateFilenames(const QString &path, bool,
                                                       bool updateFilenames)
{
    // Written beside the target in a private folder, then moved into place: readers see
    // the old or the new wrapper, and a failure leaves the target as it was.
    const QFileInfo target(path);
    const QString name = target.fileName();
    if (!isValidFilename(name)) {
        core::Log::error(
            QStringLiteral("File wrapper not written: refused file name \"%1\"").arg(name));
        return false;
    }
    const QString parent = target.absolutePath();
    QTemporaryDir scratch(parent + QStringLiteral("/.wrapper-XXXXXX"));
    if (!scratch.isValid()) {
        core::Log::error(
            QStringLiteral("File wrapper not written: %1 is no writable folder").arg(parent));
        return false;
    }
    const QString fresh = scratch.path() + QLatin1Char('/') + name;
    const QString destination = parent + QLatin1Char('/') + name;
    QString error;
    if (!FileWrapperDisk::create(*this, fresh, &error)) {
        core::Log::error(QStringLiteral("File wrapper not written: %1").arg(error));
        return false;
    }
    struct stat existing
    {
    };
    const QByteArray to = native(destination);
    if (::lstat(to.constData(), &existing) == 0 &&
        (S_ISDIR(existing.st_mode) || _kind == Kind::Directory)) {
        // rename() replaces files and links but no folder, and puts no folder over a file:
        // the old one moves into the scratch folder and goes with it.
        const QByteArray aside = native(scratch.path() + QStringLiteral("/.replaced"));
        if (::rename(to.constData(), aside.constData()) != 0) {
            core::Log::error(
                QStringLiteral("File wrapper not written: %1 cannot be replaced").arg(destination));
            return false;
        }
    }
    if (::rename(native(fresh).constData(), to.constData()) != 0) {
        core::Log::error(
            QStringLiteral("File wrapper not written: cannot move it to %1").arg(destination));
        return false;
    }
    if (updateFilenames)
        FileWrapperDisk::takeNames(*this, name);
    return true;
}

bool FileWrapper::needsToBeUpdatedFromPath(const QString &path) const
{
    return FileWrapperDisk::differs(*this, path);
}

bool FileWrapper::updateFromPath(const QString &path)
{
    if (!needsToBeUpdatedFromPath(path))
        return false;
    core::Ref<FileWrapper> fresh = initWithPath(path);
    if (!fresh)
        return false;
    FileWrapperDisk::take(*this, *fresh);
    return true;
}

} // namespace ui
