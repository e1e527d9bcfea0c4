#pragma once

// Lexwrite jobs for the tests: the job dictionary the LaTeX window makes for an object on the
// test's own database, run by the real tool through the gate harness, and the tree read back.
#include <tools/testing/JobDictionaries.h>
#include <tools/testing/JobGate.h>

#include <document/testing/DocumentFixture.h>

#include <persistence/objects/FBObjectID.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QFile>
#include <QTemporaryDir>

namespace lexwritetest {

inline QString lexwrite()
{
    return QStringLiteral(QUILLARY_BINARY_DIR "/bin/Lexwrite");
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline int keyOf(keelstone::FBObject &object)
{
    return int(core::cast<core::Number>(object.primaryKey())->longLongValue());
}

// The LaTeX window's job for the object of the entity and key: PDF filter, every switch off,
// the "plain" style through the standard package; `switches` set to 1.
inline core::Ref<core::MutableDictionary> lexwriteJob(const QString &entityName, int key,
                                                      const QString &latexPath,
                                                      const QStringList &switches = {})
{
    auto model = jobgate::jobModel(QStringLiteral("localhost"), livetest::DatabaseName,
                                   QStringLiteral("_SYSTEM"), QString());
    auto job = core::MutableDictionary::with();
    job->setObjectForKey(core::Id(jobgate::factoryUserDefaults()), QStringLiteral("userDefaults"));
    job->setObjectForKey(core::str(QStringLiteral("Lexwrite")), QStringLiteral("processResource"));
    job->setObjectForKey(core::Id(jobgate::archivedModel(model)), QStringLiteral("model"));
    job->setObjectForKey(core::Id(jobgate::objectIDFor(*model, entityName, key)),
                         QStringLiteral("objectID"));
    job->setObjectForKey(core::str(latexPath), QStringLiteral("latexPath"));
    job->setObjectForKey(core::str(QStringLiteral("Generate PDF and open")),
                         QStringLiteral("filter"));
    job->setObjectForKey(core::str(QStringLiteral("plain")), QStringLiteral("bibliographyStyle"));
    job->setObjectForKey(core::str(QStringLiteral("standard")),
                         QStringLiteral("bibliographyPackage"));
    job->setObjectForKey(core::str(QString()), QStringLiteral("bibliographyOptions"));
    for (const QString &name : switches)
        job->setObjectForKey(core::num(1), name);
    return job;
}

inline jobgate::JobOutcome run(const core::Ref<core::Dictionary> &job,
                               const QHash<QString, QString> &environment = {})
{
    jobgate::JobRun r;
    r.tool = lexwrite();
    r.job = job;
    r.environment = environment;
    r.strings = {{QStringLiteral("FileCreationError"), QStringLiteral("FileCreationError %@")},
                 {QStringLiteral("FileSaveError"), QStringLiteral("FileSaveError %@")}};
    return jobgate::runJob(r);
}

// An output folder in a private folder.
class Tree
{
public:
    [[nodiscard]] QString path() const { return _root.filePath(QStringLiteral("tree")); }
    [[nodiscard]] QString file(const QString &name) const { return path() + u'/' + name; }
    [[nodiscard]] QString tex() const
    {
        return QString::fromUtf8(readFile(file(QStringLiteral("output.tex"))));
    }

private:
    QTemporaryDir _root;
};

} // namespace lexwritetest
