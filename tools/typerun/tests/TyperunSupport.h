#pragma once

// Typerun jobs for the tests: a folder whose name holds a blank, stand-in filters written as
// small programs, and the job of the Typerun window with a private filter list.
#include <tools/testing/JobDictionaries.h>
#include <tools/testing/JobGate.h>

#include <tests/support/Printers.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace typeruntest {

inline QString typerun()
{
    return QStringLiteral(QUILLARY_BINARY_DIR "/bin/Typerun");
}

inline bool writeFile(const QString &path, const QByteArray &bytes,
                      QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.setPermissions(permissions);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private folder with "paper folder" (the job's folder) and "filters" (stand-ins) in it.
class JobFolder
{
public:
    JobFolder()
    {
        QDir(_root.path()).mkpath(QStringLiteral("paper folder"));
        QDir(_root.path()).mkpath(QStringLiteral("filters"));
    }
    [[nodiscard]] QString root() const { return _root.path(); }
    [[nodiscard]] QString folder() const { return _root.filePath(QStringLiteral("paper folder")); }
    [[nodiscard]] QString file(const QString &name) const { return folder() + u'/' + name; }
    // A stand-in filter: a shell script of that name.
    QString filter(const QString &name, const QByteArray &script) const
    {
        const QString path = _root.filePath(QStringLiteral("filters/") + name);
        writeFile(path, "#!/bin/sh\n" + script,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private:
    QTemporaryDir _root;
};

inline core::Ref<core::Dictionary> filterEntry(const QString &name, const QString &path)
{
    return core::Dictionary::with({{QStringLiteral("name"), core::str(name)},
                                   {QStringLiteral("path"), core::str(path)},
                                   {QStringLiteral("kind"), core::num(0)}});
}

// The Typerun window's job over the file, its settings' "filters" replaced by the entries.
inline core::Ref<core::MutableDictionary> jobWithFilters(const QString &path, const QString &filter,
                                                         bool makeIndex,
                                                         const core::Ref<core::Array> &filters)
{
    auto job = jobgate::typerunJob(path, filter, makeIndex);
    jobgate::applyOverrides(
        *job, *core::Dictionary::with(
                  {{QStringLiteral("userDefaults"),
                    core::Id(core::Dictionary::with({{QStringLiteral("filters"), filters}}))}}));
    return job;
}

// The job with one filter, of that name and program, chosen without index.
inline core::Ref<core::MutableDictionary> jobWithFilter(const QString &path, const QString &name,
                                                        const QString &program)
{
    return jobWithFilters(path, name, false,
                          core::Array::with({core::Id(filterEntry(name, program))}));
}

inline jobgate::JobOutcome run(const core::Ref<core::Dictionary> &job, const QByteArray &typed = {},
                               const QHash<QString, QString> &environment = {},
                               const QString &tool = typerun())
{
    jobgate::JobRun r;
    r.tool = tool;
    r.job = job;
    r.typed = typed;
    r.environment = environment;
    return jobgate::runJob(r);
}

} // namespace typeruntest
