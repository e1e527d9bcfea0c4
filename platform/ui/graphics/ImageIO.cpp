/*
 * Reads and writes image data, using Qt for bitmaps and outside programs for what Qt does not do
 * here: Ghostscript for PDF and EPS pages, ImageMagick for GIF output. Each program run gets its
 * own scratch folder, where the input is written under a fixed name and the output is read back
 * before the folder goes. Document renderings, blocking or beside the run loop, share one cache
 * keyed by a digest of the content. Errors travel as results, and a launch exception is turned
 * into one. The cache, the program paths and the time limit are static objects without a lock, so
 * calls belong on one thread.
 */
#include "ImageIO_p.h"

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QBuffer>
#include <QCryptographicHash>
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
#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace ui::imageio {

// Bitmap is the fallback, not a finding: bytes that match nothing else are called Bitmap, and it
// is readBitmap or isBitmap that turns them down.
SourceKind sourceKindOf(QByteArrayView bytes)
{
    // PDF readers accept a header within the first kilobyte.
    if (bytes.first(std::min<qsizetype>(bytes.size(), 1024)).indexOf("%PDF-") >= 0)
        return SourceKind::PDF;
    // Tested after PDF, so data that starts with "%!" but has "%PDF-" in its first 1024 bytes
    // counts as PDF.
    if (bytes.startsWith("%!") || bytes.startsWith("\xC5\xD0\xD3\xC6"))
        return SourceKind::EPS;
    if (bytes.isEmpty())
        return SourceKind::Unknown;
    return SourceKind::Bitmap;
}

namespace {

// Only the formats the system names are read: fewer decoders meet outside data.
QByteArray knownFormat(QBuffer &buffer)
{
    const QByteArray format = QImageReader::imageFormat(&buffer);
    static const QList<QByteArray> allowed = {"png", "jpeg", "gif", "bmp", "tiff"};
    // Back to the start, because the caller hands the same buffer to a reader that must see the
    // header again.
    buffer.seek(0);
    return allowed.contains(format) ? format : QByteArray();
}

} // namespace

core::Result<QImage> readBitmap(QByteArrayView bytes)
{
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = knownFormat(buffer);
    if (format.isEmpty())
        return core::fail(QStringLiteral("not an image of a known format"));
    QImageReader reader(&buffer, format);
    // One read gives one picture, so an animated GIF yields its first frame.
    QImage image = reader.read();
    if (image.isNull())
        return core::fail(QStringLiteral("damaged %1 image: %2")
                              .arg(QString::fromLatin1(format), reader.errorString()));
    return image;
}

bool isBitmap(QByteArrayView bytes, QSize *size)
{
    // Wraps the caller's bytes without copying them. This holds because the buffer and its readers
    // are gone before the call returns.
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = knownFormat(buffer);
    if (format.isEmpty())
        return false;
    if (size)
        *size = QImageReader(&buffer, format).size();
    return true;
}

// Answers a reference so that callers can change the limit. runProgram reads it on every pass of
// its wait, while renderDocumentLater takes its own limit as an argument.
int &timeLimit()
{
    static int milliseconds = 30000;
    return milliseconds;
}

// Misses are remembered too: an empty path stays in the table for the life of the process, and
// launchProgram turns it into "program not installed".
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

namespace {

// Starts the program and returns without waiting. runProgram then polls the task, while
// renderDocumentLater leaves it to the run loop. The scratch folder must exist until the task has
// ended, since the program keeps its temporary files there.
core::Result<core::Ref<core::Task>>
launchProgram(const QString &program, const QStringList &arguments, const QString &scratchFolder)
{
    if (program.isEmpty())
        return core::fail(QStringLiteral("program not installed"));
    auto task = core::make<core::Task>();
    task->setLaunchPath(program);
    task->setArguments(arguments);
    auto environment = core::make<core::MutableDictionary>();
    // The inherited variables are copied first, so that the temporary folder settings written
    // after them win.
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const QString &key : inherited.keys())
        environment->setObjectForKey(core::str(inherited.value(key)), key);
    for (const char *key : {"TMPDIR", "TEMP", "TMP", "MAGICK_TEMPORARY_PATH"})
        environment->setObjectForKey(core::str(scratchFolder), QString::fromLatin1(key));
    task->setEnvironment(environment);
    // With the null device on all three streams, the program reads end of file instead of waiting
    // for input, and its messages cannot fill a pipe that nobody empties.
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardOutput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardError(core::FileHandle::fileHandleWithNullDevice());
    // Callers here work with results, so a failed launch must not leave as an exception.
    try {
        task->launch();
    } catch (const core::Exception &e) {
        return core::fail(e.reason());
    }
    return task;
}

// Only a normal exit with status 0 counts as success. A program ended by a signal has failed
// whatever its status number says. The task must have ended before this is called.
core::Result<void> exitedWell(core::Task &task, const QString &program)
{
    if (task.terminationReason() != core::Task::TerminationReason::Exit ||
        task.terminationStatus() != 0)
        return core::fail(
            QStringLiteral("%1 failed (status %2)").arg(program).arg(task.terminationStatus()));
    return {};
}

} // namespace

core::Result<void> runProgram(const QString &program, const QStringList &arguments,
                              const QString &scratchFolder)
{
    core::Result<core::Ref<core::Task>> launched = launchProgram(program, arguments, scratchFolder);
    if (!launched)
        return core::fail(launched.error());
    // The reference borrows from launched, which keeps the task alive until the function returns.
    core::Task &task = **launched;
    QElapsedTimer clock;
    clock.start();
    while (task.isRunning()) {
        // Checked only while the task still runs, so a program that finishes just past the limit,
        // between two polls, is still judged by its exit status.
        if (clock.elapsed() > timeLimit()) {
            // Not reaped yet, so the process is still this task's child.
            ::kill(task.processIdentifier(), SIGKILL);
            // Waits for the killed process to be gone before returning, because the caller then
            // removes the scratch folder it was working in.
            task.waitUntilExit();
            return core::fail(QStringLiteral("%1 ran too long and was stopped").arg(program));
        }
        // A short pause between polls: it spares the processor and delays noticing the end by
        // about two milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return exitedWell(task, program);
}

namespace {

// A partial write counts as a failure, so no program is started on a truncated input.
bool writeFile(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), bytes.size()) == bytes.size();
}

// A new folder of the private temporary folder holding the input under its name; the folder
// goes with its files.
core::Result<std::unique_ptr<QTemporaryDir>> scratchWith(QByteArrayView input,
                                                         const QString &inputName)
{
    const QString folder = core::InstallPaths::temporaryFolder();
    if (folder.isEmpty())
        return core::fail(QStringLiteral("no private temporary folder"));
    // The X's are replaced to make a name of its own for each run, so the fixed file names inside
    // never collide. The pointer lets ownership move on to a Rendering that outlives this call.
    auto scratch = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/image-XXXXXX"));
    if (!scratch->isValid())
        return core::fail(QStringLiteral("no private temporary folder"));
    // On failure the folder is removed as scratch goes out of scope.
    if (!writeFile(scratch->filePath(inputName), input))
        return core::fail(QStringLiteral("cannot write %1").arg(scratch->filePath(inputName)));
    return scratch;
}

// A program can exit with status 0 and still write nothing, so a missing output file is an error
// of its own. The bytes are read into memory, which lets the caller drop the folder afterwards.
core::Result<QByteArray> readOutput(const QTemporaryDir &scratch, const QString &program,
                                    const QString &outputName)
{
    QFile file(scratch.filePath(outputName));
    if (!file.open(QIODevice::ReadOnly))
        return core::fail(QStringLiteral("%1 made no %2").arg(program, outputName));
    return file.readAll();
}

// Runs a converter on the input in a scratch folder: the program gets the argument list
// made from the input's and the output's paths, and the output file is read back.
core::Result<QByteArray>
convert(const QString &program, QByteArrayView input, const QString &inputName,
        const QString &outputName,
        const std::function<QStringList(const QString &, const QString &)> &arguments)
{
    core::Result<std::unique_ptr<QTemporaryDir>> scratch = scratchWith(input, inputName);
    if (!scratch)
        return core::fail(scratch.error());
    // The folder is owned by scratch above and is removed on return, after readOutput has taken
    // the bytes.
    const QTemporaryDir &folder = **scratch;
    core::Result<void> ran = runProgram(
        program, arguments(folder.filePath(inputName), folder.filePath(outputName)), folder.path());
    if (!ran)
        return core::fail(ran.error());
    return readOutput(folder, program, outputName);
}

// Ghostscript's first page at 72 pixels per inch. An EPS file is a program: -dSAFER keeps it
// from files and devices other than the two named here and the private temporary folder.
QStringList ghostscriptArguments(bool eps, const QString &in, const QString &out)
{
    // At 72 pixels per inch one pixel is one point, so a page of 612 by 792 points becomes 612 by
    // 792 pixels. The pngalpha device leaves unpainted parts transparent, and the alpha bits
    // smooth the edges of text and graphics.
    QStringList arguments = {
        QStringLiteral("-dSAFER"),           QStringLiteral("-dBATCH"),
        QStringLiteral("-dNOPAUSE"),         QStringLiteral("-dQUIET"),
        QStringLiteral("-sDEVICE=pngalpha"), QStringLiteral("-r72"),
        QStringLiteral("-dFirstPage=1"),     QStringLiteral("-dLastPage=1"),
        QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-dGraphicsAlphaBits=4")};
    // Crops the page to the document's bounding box; without it an EPS picture would sit on a full
    // default page.
    if (eps)
        arguments << QStringLiteral("-dEPSCrop");
    return arguments << QStringLiteral("-sOutputFile=") + out << QStringLiteral("-f") << in;
}

// The file is written under this name and the argument list is built from it, so both must ask
// here with the same kind.
QString documentName(SourceKind kind)
{
    return kind == SourceKind::EPS ? QStringLiteral("in.eps") : QStringLiteral("in.pdf");
}

// The renderings of the process, by the digest of the document's content: the results (the
// failures too), and the renderings under way with whoever waits for them. Pictures past
// the cache's share of memory leave it, the oldest first.
struct Rendering
{
    // The folder has to last as long as the task that works in it, so both are held together until
    // renderingEnded lets go of them.
    std::unique_ptr<QTemporaryDir> scratch;
    core::Ref<core::Task> task;
    std::vector<RenderingDone> waiting;
    // Set by the delayed stop before it ends the task, so that renderingEnded can tell running out
    // of time from a failure of the program.
    bool stopped = false;
};

struct RenderCache
{
    // 64 MiB. A picture of 800 by 600 pixels at four bytes each takes 1,920,000 bytes, so 34 of
    // them fit and the 35th pushes out the oldest.
    static constexpr qint64 PictureBytes = 64LL * 1024 * 1024;
    QHash<QByteArray, core::Result<QImage>> results;
    std::deque<QByteArray> order;
    qint64 bytes = 0;
    QHash<QByteArray, std::shared_ptr<Rendering>> running;

    void keep(const QByteArray &digest, const core::Result<QImage> &result)
    {
        results.insert(digest, result);
        // Failures hold no pixels: they are not entered in the order and are never pushed out.
        if (!result)
            return;
        order.push_back(digest);
        bytes += result.value().sizeInBytes();
        // The newest picture stays even when it alone is over the limit. With pictures of 30, 30
        // and 20 MiB, the third brings the total to 80, the first goes and 50 remain.
        while (bytes > PictureBytes && order.size() > 1) {
            const auto gone = results.find(order.front());
            if (gone != results.end() && *gone) {
                bytes -= gone->value().sizeInBytes();
                results.erase(gone);
            }
            order.pop_front();
        }
    }
};

RenderCache &renderCache()
{
    static RenderCache cache;
    return cache;
}

// Keyed by content, so the same document read from two files is found under one entry. The kind is
// not part of the key.
QByteArray digestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Runs when the task's termination is announced, whether it finished by itself or was stopped: it
// works out the result, caches it and hands it to everyone waiting.
void renderingEnded(const QByteArray &digest)
{
    RenderCache &cache = renderCache();
    // Taken out of the running table first, so a repeated call for the digest finds nothing and
    // returns. The local pointer keeps the folder and the task alive for the steps below.
    const std::shared_ptr<Rendering> rendering = cache.running.take(digest);
    if (!rendering)
        return;
    core::NotificationCenter::defaultCenter()->removeObserver(rendering.get());
    // The delayed stop holds a bare pointer to this rendering, so it must be cancelled before the
    // rendering is released.
    core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(rendering->task.get());
    const QString program = rendering->task->launchPath();
    // Starts as the timeout error, which stands if the rendering was stopped; otherwise one of the
    // branches below replaces it.
    core::Result<QImage> result =
        core::fail(QStringLiteral("%1 ran too long and was stopped").arg(program));
    if (!rendering->stopped) {
        if (core::Result<void> ran = exitedWell(*rendering->task, program); !ran) {
            result = core::fail(ran.error());
        } else if (core::Result<QByteArray> png =
                       readOutput(*rendering->scratch, program, QStringLiteral("out.png"));
                   !png) {
            result = core::fail(png.error());
        } else {
            result = readBitmap(*png);
        }
    }
    // Stored before the callbacks run, so a callback that asks for the same document is answered
    // from the cache.
    cache.keep(digest, result);
    for (const RenderingDone &done : rendering->waiting)
        done(result);
}

} // namespace

// Blocks the caller until Ghostscript has ended or the time limit has passed. Whatever comes out
// is cached, including a missing program or a timeout, so later calls for the same content repeat
// that answer without a new run.
core::Result<QImage> renderDocument(QByteArrayView bytes, SourceKind kind)
{
    const QByteArray digest = digestOf(bytes);
    RenderCache &cache = renderCache();
    if (auto it = cache.results.constFind(digest); it != cache.results.constEnd())
        return *it;
    const bool eps = kind == SourceKind::EPS;
    core::Result<QByteArray> png =
        convert(programPath(QStringLiteral("gs")), bytes, documentName(kind),
                QStringLiteral("out.png"), [eps](const QString &in, const QString &out) {
                    return ghostscriptArguments(eps, in, out);
                });
    // Both failures, of the program and of decoding its PNG, end up in the same result.
    const core::Result<QImage> result = png ? readBitmap(*png) : core::fail(png.error());
    cache.keep(digest, result);
    return result;
}

// An empty return promises that done will be called later; a returned value is the final answer,
// and done is then dropped uncalled.
std::optional<core::Result<QImage>> renderDocumentLater(const QByteArray &bytes, SourceKind kind,
                                                        int milliseconds, RenderingDone done)
{
    const QByteArray digest = digestOf(bytes);
    RenderCache &cache = renderCache();
    if (auto it = cache.results.constFind(digest); it != cache.results.constEnd())
        return *it;
    // Joins the run already under way. The time limit of the first caller stays in force, and the
    // one given here is not used.
    if (auto it = cache.running.constFind(digest); it != cache.running.constEnd()) {
        (*it)->waiting.push_back(std::move(done));
        return std::nullopt;
    }
    auto rendering = std::make_shared<Rendering>();
    core::Result<std::unique_ptr<QTemporaryDir>> scratch = scratchWith(bytes, documentName(kind));
    // This failure and a failed launch below are answered at once and not cached, so the next call
    // for the document tries again.
    if (!scratch)
        return core::Result<QImage>(core::fail(scratch.error()));
    rendering->scratch = std::move(*scratch);
    const QTemporaryDir &folder = *rendering->scratch;
    core::Result<core::Ref<core::Task>> launched = launchProgram(
        programPath(QStringLiteral("gs")),
        ghostscriptArguments(kind == SourceKind::EPS, folder.filePath(documentName(kind)),
                             folder.filePath(QStringLiteral("out.png"))),
        folder.path());
    if (!launched)
        return core::Result<QImage>(core::fail(launched.error()));
    rendering->task = *launched;
    rendering->waiting.push_back(std::move(done));
    // Entered before the observer is added, because renderingEnded finds the rendering only
    // through this table.
    cache.running.insert(digest, rendering);
    // The rendering's address serves as the observer's identity for its later removal. The block
    // carries only the digest, so it does not keep the rendering alive.
    core::NotificationCenter::defaultCenter()->addObserver(
        rendering.get(), core::TaskDidTerminateNotification, rendering->task.get(),
        [digest](const core::Ref<core::Notification> &) { renderingEnded(digest); });
    Rendering *stoppable = rendering.get();
    // The delay is in seconds, and dividing by 1000.0 keeps the fraction: 2500 milliseconds become
    // 2.5. The task is the target, which is what renderingEnded cancels by.
    core::RunLoop::currentRunLoop()->performAfterDelay(rendering->task, milliseconds / 1000.0,
                                                       [stoppable] {
                                                           // A task that has already ended keeps its own
                                                           // outcome and is not marked as stopped.
                                                           if (stoppable->task->isRunning()) {
                                                               // Only marks and ends the task; the waiting
                                                               // callbacks are served by renderingEnded once the
                                                               // termination is announced.
                                                               stoppable->stopped = true;
                                                               stoppable->task->terminate();
                                                           }
                                                       });
    return std::nullopt;
}

namespace {

// JPEG and BMP keep no alpha: the image is put on white first, as a viewer would show it.
QImage onWhite(const QImage &image)
{
    // A format without alpha, filled before drawing: black at alpha 128 comes out as a gray of
    // about 127.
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
    // Only JPEG gets a quality of its own here; the other formats keep Qt's defaults.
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
    // Goes through the same scratch folder and time limit as the blocking document rendering, but
    // the result is not cached, so each call runs the program again.
    return convert(
        programPath(QStringLiteral("convert")), *png, QStringLiteral("in.png"),
        QStringLiteral("out.gif"), [](const QString &in, const QString &out) {
            return QStringList{QStringLiteral("png:") + in, QStringLiteral("gif:") + out};
        });
}

} // namespace

core::Result<QByteArray> writeBitmap(const QImage &image, int fileType)
{
    // Caught here for every type, before onWhite would try to paint on an image without pixels.
    if (image.isNull())
        return core::fail(QStringLiteral("no pixels"));
    // BMP and JPEG are flattened onto white first, while the others get the image with its alpha.
    // A number outside the list, such as 5, is an error and not a default format.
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
