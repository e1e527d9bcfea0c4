#pragma once

// Directories of the folder tests, in the private per-user temporary folder, and what they
// hold, for comparing trees on disk.
#include <document/model/Folder.h>

#include <platform/core/io/FileManager.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>

namespace foldertest {

// A directory of its own inside the private per-user temporary folder.
inline std::unique_ptr<QTemporaryDir> scratch()
{
    return std::make_unique<QTemporaryDir>(
        core::FileManager::defaultManager()->temporaryDirectory() +
        QStringLiteral("/folders-XXXXXX"));
}

inline void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline int modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Everything under the directory: per relative path its kind, bytes and mode, and for data
// (everything but the top level's text files) its modification time.
inline std::map<QString, QString> tree(const QString &root)
{
    std::map<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        const bool text =
            !relative.contains(u'/') && tessaline::Folder::isTextExtension(info.suffix());
        QString entry =
            info.isDir() ? QStringLiteral("dir") : QString::fromLatin1(contents(path).toHex());
        entry += QStringLiteral(" mode %1").arg(modeOf(path), 0, 8);
        if (!text && !info.isDir())
            entry += QStringLiteral(" time %1").arg(info.lastModified().toMSecsSinceEpoch());
        out[relative] = entry;
    }
    return out;
}

} // namespace foldertest
