#pragma once

// What the tests of the job tools share: the programs of the build tree, a tool run directly,
// and a file the tool's output goes to.
#include <tools/testing/JobGate.h>

#include <tests/support/Printers.h>

#include <platform/core/io/FileHandle.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace jobtooltest {

inline QString program(const char *name)
{
    return QStringLiteral(QUILLARY_BINARY_DIR "/bin/") + QString::fromLatin1(name);
}

// A run of the tool on the job, served by the harness.
inline jobgate::JobRun jobRun(const QString &tool, const core::Ref<core::Dictionary> &job)
{
    jobgate::JobRun run;
    run.tool = tool;
    run.job = job;
    return run;
}

struct DirectRun
{
    int status = -1;
    QByteArray standardOutput;
};

// The tool started with the arguments and nothing serving it.
inline DirectRun runDirectly(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(tool, arguments);
    DirectRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.standardOutput = process.readAllStandardOutput();
    return run;
}

// A file in a private folder whose handle a tool writes its stream to.
class CapturedStream
{
public:
    CapturedStream() : _path(_folder.filePath(QStringLiteral("stream")))
    {
        QFile file(_path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
        handle = core::FileHandle::fileHandleForWritingAtPath(_path);
    }
    [[nodiscard]] QByteArray contents() const
    {
        QFile file(_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    core::Ref<core::FileHandle> handle;

private:
    QTemporaryDir _folder;
    QString _path;
};

} // namespace jobtooltest
