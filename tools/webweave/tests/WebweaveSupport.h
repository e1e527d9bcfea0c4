#pragma once

// Webweave jobs for the tests: the job dictionary the HTML window makes for an object on the
// test's own database, run by the real tool through the gate harness; the page and figures
// read back; a desktop session faked with a stand-in opener that tells what it was asked.
#include <tools/testing/JobDictionaries.h>
#include <tools/testing/JobGate.h>

#include <document/testing/DocumentFixture.h>

#include <persistence/objects/FBObjectID.h>

#include <platform/core/io/FileHandle.h>

#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace webweavetest {

inline QString webweave()
{
    return QStringLiteral(QUILLARY_BINARY_DIR "/bin/Webweave");
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString textFile(const QString &path)
{
    return QString::fromUtf8(readFile(path));
}

inline int keyOf(keelstone::FBObject &object)
{
    return int(core::cast<core::Number>(object.primaryKey())->longLongValue());
}

// The HTML window's job for the object of the entity and key, figures of that bitmap type.
inline core::Ref<core::MutableDictionary> htmlJob(const QString &entityName, int key,
                                                  const QString &htmlPath, int fileType = 4)
{
    auto model = jobgate::jobModel(QStringLiteral("localhost"), livetest::DatabaseName,
                                   QStringLiteral("_SYSTEM"), QString());
    auto defaults = jobgate::factoryUserDefaults();
    defaults->setObjectForKey(core::num(fileType), QStringLiteral("html_fileType"));
    auto job = core::MutableDictionary::with();
    job->setObjectForKey(core::Id(defaults), QStringLiteral("userDefaults"));
    job->setObjectForKey(core::str(QStringLiteral("Webweave")), QStringLiteral("processResource"));
    job->setObjectForKey(core::Id(jobgate::archivedModel(model)), QStringLiteral("model"));
    job->setObjectForKey(core::Id(jobgate::objectIDFor(*model, entityName, key)),
                         QStringLiteral("objectID"));
    job->setObjectForKey(core::str(htmlPath), QStringLiteral("htmlPath"));
    return job;
}

inline jobgate::JobOutcome run(const core::Ref<core::Dictionary> &job,
                               const QHash<QString, QString> &environment = {})
{
    jobgate::JobRun r;
    r.tool = webweave();
    r.job = job;
    r.environment = environment;
    r.strings = {{QStringLiteral("FileCreationError"), QStringLiteral("FileCreationError %@")},
                 {QStringLiteral("FileSaveError"), QStringLiteral("FileSaveError %@")}};
    return jobgate::runJob(r);
}

// An output folder in a private folder.
class Site
{
public:
    [[nodiscard]] QString path() const { return _root.filePath(QStringLiteral("site")); }
    [[nodiscard]] QString file(const QString &name) const { return path() + u'/' + name; }
    [[nodiscard]] QString page() const { return textFile(file(QStringLiteral("index.html"))); }
    [[nodiscard]] QStringList files() const
    {
        return QDir(path()).entryList(QDir::Files, QDir::Name);
    }
    // The sources of the page's images, in page order.
    [[nodiscard]] QStringList imageSources() const
    {
        QStringList out;
        static const QRegularExpression img(QStringLiteral("<img src=\"([^\"]*)\""));
        for (auto it = img.globalMatch(page()); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }

private:
    QTemporaryDir _root;
};

// A desktop session faked for the tool: DISPLAY set and a stand-in xdg-open first on PATH,
// which writes its argument count and first argument into a FIFO that the test reads.
class Desktop
{
public:
    Desktop()
    {
        QFile opener(_folder.filePath(QStringLiteral("xdg-open")));
        if (opener.open(QIODevice::WriteOnly)) {
            opener.write("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" + fifo().toUtf8() +
                         "'\n");
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        ::mkfifo(QFile::encodeName(fifo()).constData(), 0600);
        // Open before the tool runs, so that the opener's write never waits for a reader.
        _fd = ::open(QFile::encodeName(fifo()).constData(), O_RDONLY | O_NONBLOCK);
    }
    ~Desktop()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    [[nodiscard]] QHash<QString, QString> environment() const
    {
        return {{QStringLiteral("PATH"), _folder.path() + u':' + qEnvironmentVariable("PATH")},
                {QStringLiteral("DISPLAY"), QStringLiteral(":77")}};
    }
    // The opener's line, "<count>|<first argument>"; empty when it was not started (after a
    // minute, far beyond what a detached start takes).
    [[nodiscard]] QString opened() const
    {
        QByteArray text;
        pollfd p{_fd, POLLIN, 0};
        while (_fd >= 0 && !text.endsWith('\n') && ::poll(&p, 1, 60000) > 0) {
            char buffer[512];
            const ssize_t n = ::read(_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, n);
        }
        return QString::fromUtf8(text).trimmed();
    }

private:
    [[nodiscard]] QString fifo() const { return _folder.filePath(QStringLiteral("opened")); }
    QTemporaryDir _folder;
    int _fd = -1;
};

} // namespace webweavetest
