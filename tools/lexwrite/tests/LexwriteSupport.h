#pragma once

// Lexwrite jobs for the tests: the job dictionary the LaTeX window makes for an object on the
// test's own database, run by the real tool through the gate harness, and the tree read back.
#include <tools/testing/JobDictionaries.h>
#include <tools/testing/JobGate.h>

#include <document/model/Body.h>
#include <document/model/Figure.h>
#include <document/model/Section.h>
#include <document/testing/DocumentFixture.h>

#include <persistence/objects/FBObjectID.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdlib>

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

// Writes the file, making its folders.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The first figure of the section's body; nil when it has none.
inline core::Ref<tessaline::Figure> figureOf(tessaline::Section &section)
{
    auto properties =
        core::cast<core::Array>(section.body()->valueForKey(QStringLiteral("properties")));
    if (properties)
        for (const core::Id &each : *properties)
            if (auto figure = core::cast<tessaline::Figure>(each))
                return figure;
    return nullptr;
}

// An EPS file as Ghostscript shows it at 72 pixels per inch, cropped to its bounding box, put
// into `png`; a null image when it cannot.
inline QImage renderedEPS(const QString &eps, const QString &png)
{
    QProcess gs;
    gs.start(QStringLiteral("gs"),
             {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
              QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=png16m"),
              QStringLiteral("-r72"), QStringLiteral("-dEPSCrop"),
              QStringLiteral("-sOutputFile=") + png, eps});
    gs.waitForFinished(-1);
    return gs.exitCode() == 0 ? QImage(png).convertToFormat(QImage::Format_RGB32) : QImage();
}

// An opaque picture: a smooth left half and a noisy right one, so that its data has runs and
// stretches of every kind.
inline QImage testPicture(int width, int height)
{
    QImage pixels(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixel(x, y,
                            x < width / 2 ? qRgb(x * 255 / width, y * 255 / height, 90)
                                          : random.generate() | 0xff000000u);
    return pixels;
}

// The largest difference of one channel of one pixel; INT_MAX when the sizes differ.
inline int largestChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return INT_MAX;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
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
