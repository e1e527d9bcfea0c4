/*
 * File system operations on paths, done mostly with direct POSIX calls. Public methods turn the
 * path into its native bytes, reject an empty one and hand the work to the recursive helpers at
 * the top, which report failure by returning false and filling an optional error text. Moving
 * builds on the other operations: it renames where it can, and otherwise copies and then removes
 * the source. Copying and moving refuse an existing destination, whereas creating a file replaces
 * one by renaming a finished file over it. The manager keeps no state of its own, but the current
 * directory it can change belongs to the whole process.
 */
#include "FileManager.h"

#include "platform/core/runtime/Result.h"
#include "platform/core/values/Array.h"
#include "platform/core/runtime/Class.h"
#include "platform/core/values/Data.h"
#include "platform/core/values/Date.h"
#include "platform/core/values/Dictionary.h"
#include "InstallPaths.h"
#include "platform/core/values/Number.h"
#include "platform/core/values/String.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

CORE_DEFINE_CLASS(FileManager, Object, "FileManager")
{
    c.alias(QStringLiteral("NSFileManager"));
}

namespace {

QByteArray nativeOf(const QString &path)
{
    return QFile::encodeName(path);
}

// Returns false in every case, so callers can fill in the error and leave in one statement. The
// error number is passed by value, which keeps it from being changed while the text is built.
bool failed(QString *error, const QString &path, int err)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, systemErrorText(err));
    return false;
}

bool failedWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Entry names of a folder without "." and "..", sorted; false when it cannot be read.
bool entriesOf(const QByteArray &folder, std::vector<QByteArray> &names, int *err)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        *err = errno;
        return false;
    }
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared before each call so that a value left by other code is not taken for a read error.
    errno = 0;
    while (dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
        errno = 0;
    }
    *err = errno;
    ::closedir(dir);
    // Sorted by byte value, not by language rules, so "B" comes before "a". This makes the order
    // independent of the file system.
    std::sort(names.begin(), names.end());
    return *err == 0;
}

// Works depth first, because rmdir only takes an empty folder. It stops at the first failure, and
// entries removed by then stay removed.
bool removeTree(const QByteArray &path, QString *error)
{
    struct stat st
    {
    };
    // lstat looks at a link itself, so a link to a folder is unlinked and the folder it points to
    // is left alone.
    if (::lstat(path.constData(), &st) != 0)
        return failed(error, QFile::decodeName(path), errno);
    if (S_ISDIR(st.st_mode)) {
        std::vector<QByteArray> names;
        int err = 0;
        if (!entriesOf(path, names, &err))
            return failed(error, QFile::decodeName(path), err);
        for (const QByteArray &name : names)
            if (!removeTree(path + '/' + name, error))
                return false;
        if (::rmdir(path.constData()) != 0)
            return failed(error, QFile::decodeName(path), errno);
        return true;
    }
    if (::unlink(path.constData()) != 0)
        return failed(error, QFile::decodeName(path), errno);
    return true;
}

bool copyFileContents(const QByteArray &from, const QByteArray &to, mode_t mode, QString *error)
{
    int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failed(error, QFile::decodeName(from), errno);
    // O_EXCL makes this fail if anything has the name already, even a dangling link. The mask
    // 07777 keeps the permission, set-id and sticky bits and drops the file type.
    int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        int err = errno;
        ::close(in);
        return failed(error, QFile::decodeName(to), err);
    }
    char buffer[64 * 1024];
    bool ok = true;
    int err = 0;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0) {
                ok = false;
                err = errno;
            }
            break;
        }
        // A write may take less than offered. If 40000 of 65536 bytes go out, the next turn writes
        // the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                ok = false;
                err = errno;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // The mode asked for at creation is cut by the umask; a copy keeps the original's.
    if (ok && ::fchmod(out, mode & 07777) != 0) {
        ok = false;
        err = errno;
    }
    // Some file systems report a failed write only at close, so its result counts too. An earlier
    // error is kept in preference to this one.
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(to.constData());
        return failed(error, QFile::decodeName(to), err);
    }
    return true;
}

// Copies links as links, files with their contents and folders with all they hold. Other kinds,
// such as pipes and devices, are refused. A failure leaves the part copied so far, which
// `copyPath` clears away.
bool copyTree(const QByteArray &from, const QByteArray &to, QString *error)
{
    struct stat st
    {
    };
    if (::lstat(from.constData(), &st) != 0)
        return failed(error, QFile::decodeName(from), errno);
    if (S_ISLNK(st.st_mode)) {
        // For a link, the size is the length of its target. A target of "../lib" has size 6, gets
        // a buffer of 7 and is cut back to the 6 bytes that readlink returns without a terminator.
        QByteArray target(qsizetype(st.st_size) + 1, '\0');
        ssize_t n = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return failed(error, QFile::decodeName(from), errno);
        target.truncate(n);
        if (::symlink(target.constData(), to.constData()) != 0)
            return failed(error, QFile::decodeName(to), errno);
        return true;
    }
    if (S_ISREG(st.st_mode))
        return copyFileContents(from, to, st.st_mode, error);
    if (!S_ISDIR(st.st_mode))
        return failedWith(
            error, QStringLiteral("%1: not a file, folder or link").arg(QFile::decodeName(from)));
    // Created open to the owner, so that it can be filled even when the source folder is
    // read-only. The real mode is set after the last entry is in.
    if (::mkdir(to.constData(), 0700) != 0)
        return failed(error, QFile::decodeName(to), errno);
    std::vector<QByteArray> names;
    int err = 0;
    if (!entriesOf(from, names, &err))
        return failed(error, QFile::decodeName(from), err);
    for (const QByteArray &name : names)
        if (!copyTree(from + '/' + name, to + '/' + name, error))
            return false;
    if (::chmod(to.constData(), st.st_mode & 07777) != 0)
        return failed(error, QFile::decodeName(to), errno);
    return true;
}

// Does not follow links, so a link whose target is gone still counts as occupying its name.
// `fileExistsAtPath` follows them and says no in that case.
bool exists(const QByteArray &path)
{
    struct stat st
    {
    };
    return ::lstat(path.constData(), &st) == 0;
}

} // namespace

FileManager *FileManager::defaultManager()
{
    // Built once, at the first call. The extra reference is never given back, so the shared
    // manager lasts as long as the process.
    static FileManager *manager = [] {
        auto *m = new FileManager();
        m->retain();
        return m;
    }();
    return manager;
}

bool FileManager::fileExistsAtPath(const QString &path, bool *isDirectory) const
{
    struct stat st
    {
    };
    bool found = !path.isEmpty() && ::stat(nativeOf(path).constData(), &st) == 0;
    // Written on every call when a pointer is given, so the caller gets false rather than an old
    // value when nothing is there.
    if (isDirectory)
        *isDirectory = found && S_ISDIR(st.st_mode);
    return found;
}

bool FileManager::createDirectoryAtPath(const QString &path, bool withIntermediateDirectories,
                                        int mode, QString *error)
{
    if (path.isEmpty())
        return failedWith(error, QStringLiteral("no path"));
    // Removes doubled and trailing slashes and resolves ".." by text, so that each slash seen by
    // the loop below ends a real step.
    const QByteArray native = nativeOf(QDir::cleanPath(path));
    // In this form a folder that already exists is an error; with intermediate directories it
    // counts as success.
    if (!withIntermediateDirectories) {
        if (::mkdir(native.constData(), mode_t(mode)) != 0)
            return failed(error, path, errno);
        return true;
    }
    // Each missing step, from the top down.
    for (qsizetype at = native.startsWith('/') ? 1 : 0; at <= native.size(); ++at) {
        if (at < native.size() && native.at(at) != '/')
            continue;
        // For "/a/b" the loop starts behind the leading slash and makes "/a" at index 2 and "/a/b"
        // at index 4, the end. Folders already there answer EEXIST and are passed over.
        QByteArray step = native.left(at);
        if (::mkdir(step.constData(), mode_t(mode)) != 0 && errno != EEXIST)
            return failed(error, QFile::decodeName(step), errno);
    }
    // EEXIST is also what mkdir says when a plain file has the name, so the result is checked once
    // more before success is reported.
    bool isDirectory = false;
    if (!fileExistsAtPath(path, &isDirectory) || !isDirectory)
        return failed(error, path, ENOTDIR);
    return true;
}

// Takes folders as well, with everything in them; a link is removed without touching its target.
bool FileManager::removeFileAtPath(const QString &path, QString *error)
{
    if (path.isEmpty())
        return failedWith(error, QStringLiteral("no path"));
    return removeTree(nativeOf(path), error);
}

bool FileManager::copyPath(const QString &source, const QString &destination, QString *error)
{
    const QByteArray to = nativeOf(destination);
    if (source.isEmpty() || destination.isEmpty())
        return failedWith(error, QStringLiteral("no path"));
    // This check must come before the copy: after a failed copy, whatever stands at the
    // destination is removed.
    if (exists(to))
        return failed(error, destination, EEXIST);
    if (copyTree(nativeOf(source), to, error))
        return true;
    // No error text is asked for here, so the caller still sees why the copy failed, not how the
    // clean-up went.
    removeTree(to, nullptr); // no half copy stays behind
    return false;
}

bool FileManager::movePath(const QString &source, const QString &destination, QString *error)
{
    const QByteArray from = nativeOf(source);
    const QByteArray to = nativeOf(destination);
    if (source.isEmpty() || destination.isEmpty())
        return failedWith(error, QStringLiteral("no path"));
    // Checks and renames in one step, so no other process can create the destination in between
    // and have it overwritten.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot refuse replacing by itself.
        if (exists(to))
            return failed(error, destination, EEXIST);
        if (::rename(from.constData(), to.constData()) == 0)
            return true;
        err = errno;
    }
    // An EEXIST concerns the destination, so that path is named; other errors are reported under
    // the source. EXDEV means the two lie on different file systems, where only copying helps.
    if (err != EXDEV)
        return failed(error, err == EEXIST ? destination : source, err);
    if (!copyPath(source, destination, error))
        return false;
    // The source goes only after the copy is complete. If removing it fails, the move reports
    // false while the full copy stays at the destination.
    return removeFileAtPath(source, error);
}

Ref<Array> FileManager::contentsOfDirectoryAtPath(const QString &path, QString *error) const
{
    std::vector<QByteArray> names;
    int err = 0;
    // Nil means the folder could not be read, whereas an empty folder gives an empty array. An
    // empty path is reported as ENOENT.
    if (path.isEmpty() || !entriesOf(nativeOf(path), names, &err)) {
        failed(error, path, path.isEmpty() ? ENOENT : err);
        return {};
    }
    auto result = make<MutableArray>();
    for (const QByteArray &name : names)
        result->addObject(str(QFile::decodeName(name)));
    return result;
}

Ref<Dictionary> FileManager::fileAttributesAtPath(const QString &path, bool traverseLink) const
{
    struct stat st
    {
    };
    const QByteArray native = nativeOf(path);
    // A symbolic link is reported as such only when traverseLink is false. When true, the values
    // are those of its target, and a dangling link gives nil.
    if (path.isEmpty() ||
        (traverseLink ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return {};
    QString type = S_ISREG(st.st_mode)   ? FileTypeRegular
                   : S_ISDIR(st.st_mode) ? FileTypeDirectory
                   : S_ISLNK(st.st_mode) ? FileTypeSymbolicLink
                                         : FileTypeUnknown;
    // Seconds and nanoseconds become one fraction: 12 s and 500000000 ns give 12.5. A double
    // cannot hold full nanoseconds for present-day times, so the last digits are lost.
    double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    auto attributes = make<MutableDictionary>();
    attributes->setObjectForKey(Number::withLongLong(st.st_size), FileSize);
    attributes->setObjectForKey(Date::dateWithTimeIntervalSince1970(modified),
                                FileModificationDate);
    attributes->setObjectForKey(str(type), FileType);
    // Stored as a plain integer, so permissions of octal 0644 appear as 420.
    attributes->setObjectForKey(Number::withInt(int(st.st_mode & 07777)), FilePosixPermissions);
    attributes->setObjectForKey(Number::withLongLong(st.st_uid), FileOwnerAccountID);
    return attributes;
}

// The new contents go to a fresh file beside the target (made with O_EXCL | O_NOFOLLOW),
// which is renamed over it: a symbolic link at the target is replaced, never written
// through, as the file wrappers do.
bool FileManager::createFileAtPathContents(const QString &path, const Ref<Data> &contents, int mode,
                                           QString *error)
{
    if (path.isEmpty())
        return failedWith(error, QStringLiteral("no path"));
    const QByteArray target = nativeOf(path);
    struct stat existing
    {
    };
    const bool replaces = ::lstat(target.constData(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode))
        return failed(error, path, EISDIR);
    // Renaming over a file needs write permission for the folder only, so without this test a
    // read-only file would be replaced.
    if (replaces && S_ISREG(existing.st_mode) && ::access(target.constData(), W_OK) != 0)
        return failed(error, path, errno);
    // A negative mode means none was asked for. A replaced regular file then passes on its
    // permissions, so one with 0600 stays 0600.
    if (mode < 0 && replaces && S_ISREG(existing.st_mode))
        mode = int(existing.st_mode & 07777);

    // "/tmp/a.txt" splits into "/tmp/" and "a.txt". Without a slash the index is -1, which leaves
    // the folder empty and takes the whole path as the name. The fresh file must be in the same
    // folder, since rename cannot cross file systems.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    QByteArray fresh;
    int fd = -1;
    // Only a name already taken leads to another try with a new random suffix; other errors end it
    // at once. After 100 taken names it gives up.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        fresh = folder + '.' + name + '.' +
                QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // The default mode of a new file is what the umask leaves of 0666.
        fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failed(error, path, errno);
    }
    if (fd < 0)
        return failed(error, path, EEXIST);
    // From here on the first error is kept and makes the later steps skip themselves, while the
    // descriptor is closed in any case.
    int err = 0;
    if (mode >= 0 && ::fchmod(fd, mode_t(mode & 07777)) != 0)
        err = errno;
    const QByteArray bytes = contents ? contents->bytes() : QByteArray();
    // An interrupted write matches neither branch, so the loop simply tries again from the same
    // offset.
    for (qsizetype done = 0; err == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            err = errno;
        else if (n > 0)
            done += n;
    }
    // Sent to disk before the rename, so that the target name does not come to stand for contents
    // that a crash could still lose.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(fresh.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(fresh.constData());
        return failed(error, path, err);
    }
    return true;
}

Ref<Data> FileManager::contentsAtPath(const QString &path) const
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // readAll returns what it got and does not signal a failure itself, so the error state is
    // checked to keep a partial read from passing as the whole file. An empty file gives empty
    // data, not nil.
    if (file.error() != QFileDevice::NoError)
        return {};
    return make<Data>(std::move(bytes));
}

// The current directory is shared by all threads, so this changes what relative paths mean
// everywhere in the process.
bool FileManager::changeCurrentDirectoryPath(const QString &path)
{
    return !path.isEmpty() && ::chdir(nativeOf(path).constData()) == 0;
}

QString FileManager::currentDirectoryPath() const
{
    return QDir::currentPath();
}

QString FileManager::temporaryDirectory() const
{
    return InstallPaths::temporaryFolder();
}

} // namespace core
