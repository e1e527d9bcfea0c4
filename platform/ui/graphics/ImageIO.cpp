#include "ImageIO_p.h"

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <thread>

namespace ui::imageio {

SourceKind sourceKindOf(QByteArrayView bytes)
{
    // PDF readers accept a header within the first kilobyte.
    if (bytes.first(std::min<qsizetype>(bytes.size(), 1024)).indexOf("%PDF-") >= 0)
        return SourceKind::PDF;
    if (bytes.startsWith("%!") || bytes.startsWith("\xC5\xD0\xD3\xC6"))
        return SourceKind::EPS;
    if (bytes.isEmpty())
        return SourceKind::Unknown;
    return SourceKind::Bitmap;
}

core::Result<QImage> readBitmap(QByteArrayView bytes)
{
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Only the formats the system names are read: fewer decoders meet outside data.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    static const QList<QByteArray> allowed = {"png", "jpeg", "gif", "bmp", "tiff"};
    if (!allowed.contains(format))
        return core::fail(QStringLiteral("not an image of a known format"));
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    QImage image = reader.read();
    if (image.isNull())
        return core::fail(QStringLiteral("damaged %1 image: %2")
                              .arg(QString::fromLatin1(format), reader.errorString()));
    return image;
}

int &timeLimit()
{
    static int milliseconds = 30000;
    return milliseconds;
}

QString programPath(const QString &name)
{
    static QHash<QString, QString> found;
    auto it = found.find(name);
    if (it == found.end()) {
        QString path = QStringLiteral("/usr/bin/") + name;
        if (!QFileInfo(path).isExecutable())
            path = QStandardPaths::findExecutable(name);
        it = found.insert(name, path);
    }
    return *it;
}

core::Result<void> runProgram(const QString &program, const QStringList &arguments,
                              const QString &scratchFolder)
{
    if (program.isEmpty())
        return core::fail(QStringLiteral("program not installed"));
    auto task = core::make<core::Task>();
    task->setLaunchPath(program);
    task->setArguments(arguments);
    auto environment = core::make<core::MutableDictionary>();
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const QString &key : inherited.keys())
        environment->setObjectForKey(core::str(inherited.value(key)), key);
    for (const char *key : {"TMPDIR", "TEMP", "TMP", "MAGICK_TEMPORARY_PATH"})
        environment->setObjectForKey(core::str(scratchFolder), QString::fromLatin1(key));
    task->setEnvironment(environment);
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardOutput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardError(core::FileHandle::fileHandleWithNullDevice());
    try {
        task->launch();
    } catch (const core::Exception &e) {
        return core::fail(e.reason());
    }
    QElapsedTimer clock;
    clock.start();
    while (task->isRunning()) {
        if (clock.elapsed() > timeLimit()) {
            // Not reaped yet, so the process is still this task's child.
            ::kill(task->processIdentifier(), SIGKILL);
            task->waitUntilExit();
            return core::fail(QStringLiteral("%1 ran too long and was stopped").arg(program));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (task->terminationReason() != core::Task::TerminationReason::Exit ||
        task->terminationStatus() != 0)
        return core::fail(
            QStringLiteral("%1 failed (status %2)").arg(program).arg(task->terminationStatus()));
    return {};
}

namespace {

bool writeFile(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), bytes.size()) == bytes.size();
}

// Runs a converter in a new folder of the private temporary folder: the input is written
// there under its name, the program gets the argument list made from the input's and the
// output's paths, and the output file is read back. The folder goes with its files.
core::Result<QByteArray>
convert(const QString &program, QByteArrayView input, const QString &inputName,
        const QString &outputName,
        const std::function<QStringList(const QString &, const QString &)> &arguments)
{
    const QString folder = core::InstallPaths::temporaryFolder();
    if (folder.isEmpty())
        return core::fail(QStringLiteral("no private temporary folder"));
    QTemporaryDir scratch(folder + QStringLiteral("/image-XXXXXX"));
    if (!scratch.isValid())
        return core::fail(QStringLiteral("no private temporary folder"));
    const QString in = scratch.filePath(inputName);
    const QString out = scratch.filePath(outputName);
    if (!writeFile(in, input))
        return core::fail(QStringLiteral("cannot write %1").arg(in));
    core::Result<void> ran = runProgram(program, arguments(in, out), scratch.path());
    if (!ran)
        return core::fail(ran.error());
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return core::fail(QStringLiteral("%1 made no %2").arg(program, outputName));
    return file.readAll();
}

} // namespace

core::Result<QImage> renderDocument(QByteArrayView bytes, SourceKind kind)
{
    const bool eps = kind == SourceKind::EPS;
    core::Result<QByteArray> png = convert(
        programPath(QStringLiteral("gs")), bytes,
        eps ? QStringLiteral("in.eps") : QStringLiteral("in.pdf"), QStringLiteral("out.png"),
        [eps](const QString &in, const QString &out) {
            // An EPS file is a program: -dSAFER keeps it from files and devices other than
            // the two named here and the private temporary folder.
            QStringList arguments = {
                QStringLiteral("-dSAFER"),           QStringLiteral("-dBATCH"),
                QStringLiteral("-dNOPAUSE"),         QStringLiteral("-dQUIET"),
                QStringLiteral("-sDEVICE=pngalpha"), QStringLiteral("-r72"),
                QStringLiteral("-dFirstPage=1"),     QStringLiteral("-dLastPage=1"),
                QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-dGraphicsAlphaBits=4")};
            if (eps)
                arguments << QStringLiteral("-dEPSCrop");
            return arguments << QStringLiteral("-sOutputFile=") + out << QStringLiteral("-f") << in;
        });
    if (!png)
        return core::fail(png.error());
    return readBitmap(*png);
}

namespace {

// JPEG and BMP keep no alpha: the image is put on white first, as a viewer would show it.
QImage onWhite(const QImage &image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

core::Result<QByteArray> writeWithQt(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "jpeg") == 0)
        writer.setQuality(90);
    if (!writer.write(image))
        return core::fail(QStringLiteral("cannot write %1: %2")
                              .arg(QString::fromLatin1(format), writer.errorString()));
    return bytes;
}

// Qt writes no GIF: ImageMagick's convert makes it from a PNG, both files named by their
// formats, so that no content chooses a coder.
core::Result<QByteArray> writeGIF(const QImage &image)
{
    core::Result<QByteArray> png = writeWithQt(image, "png");
    if (!png)
        return png;
    return convert(
        programPath(QStringLiteral("convert")), *png, QStringLiteral("in.png"),
        QStringLiteral("out.gif"), [](const QString &in, const QString &out) {
            return QStringList{QStringLiteral("png:") + in, QStringLiteral("gif:") + out};
        });
}

} // namespace

core::Result<QByteArray> writeBitmap(const QImage &image, int fileType)
{
    if (image.isNull())
        return core::fail(QStringLiteral("no pixels"));
    switch (fileType) {
    case 0:
        return writeWithQt(image, "tiff");
    case 1:
        return writeWithQt(onWhite(image), "bmp");
    case 2:
        return writeGIF(image);
    case 3:
        return writeWithQt(onWhite(image), "jpeg");
    case 4:
        return writeWithQt(image, "png");
    default:
        return core::fail(QStringLiteral("unknown bitmap file type %1").arg(fileType));
    }
}

} // namespace ui::imageio
