#pragma once

// Runs a TeX program of the system as a self-contained run: by its full path, in the folder,
// reading nothing from standard input, opening and writing files of the folder only, and with
// an editor command that does nothing. Answers the exit status, -1 when the program is missing.
#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Task.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

inline int runSelfContainedTeX(const QString &program, const QStringList &arguments,
                               const QString &folder)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return -1;
    auto environment = core::MutableDictionary::with();
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &key : system.keys())
        environment->setObjectForKey(core::str(system.value(key)), key);
    for (const char *name : {"openin_any", "openout_any"})
        environment->setObjectForKey(core::str(QStringLiteral("p")), QString::fromLatin1(name));
    for (const char *name : {"TEXEDIT", "MFEDIT"})
        environment->setObjectForKey(core::str(QStringLiteral("true")), QString::fromLatin1(name));
    auto task = core::make<core::Task>();
    task->setLaunchPath(path);
    task->setArguments(arguments);
    task->setCurrentDirectoryPath(folder);
    task->setEnvironment(environment);
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardOutput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardError(core::FileHandle::fileHandleWithNullDevice());
    task->launch();
    task->waitUntilExit();
    return task->terminationStatus();
}
