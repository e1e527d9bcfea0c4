#pragma once

#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ui::imageio {

enum class SourceKind
{
    Bitmap,
    PDF,
    EPS,
    Unknown
};

// What the data is, read from its first bytes.
SourceKind sourceKindOf(QByteArrayView bytes);
// The one reader of bitmap data: PNG, JPEG, GIF, BMP or TIFF, told apart by content; any
// other format, or damaged data, is an error. No outside program runs.
core::Result<QImage> readBitmap(QByteArrayView bytes);
// Whether the data is in one of the formats readBitmap reads, and the pixel size it would
// answer, read from the header alone (invalid when the header does not say).
bool isBitmap(QByteArrayView bytes, QSize *size = nullptr);
// The first page of a PDF or EPS document, rendered at 72 pixels per inch by Ghostscript
// (-dSAFER, an argument list, files in the private temporary folder, a bounded wait). Both
// renderings keep their result per document content for the process (failures too), so no
// document is rendered twice.
core::Result<QImage> renderDocument(QByteArrayView bytes, SourceKind kind);
// The same rendering by a task that runs beside the run loop, stopped after the time limit
// (milliseconds, a delay of the run loop): `done` is called through the run loop with the
// picture or why there is none. A content rendered before answers at once, and `done` is
// not called; one being rendered is not started again (`done` joins those waiting).
using RenderingDone = std::function<void(const core::Result<QImage> &)>;
std::optional<core::Result<QImage>> renderDocumentLater(const QByteArray &bytes, SourceKind kind,
                                                        int milliseconds, RenderingDone done);
// The image in a bitmap file type (0 TIFF, 1 BMP, 2 GIF, 3 JPEG, 4 PNG).
core::Result<QByteArray> writeBitmap(const QImage &image, int fileType);

// How long Ghostscript or ImageMagick may run for one image, in milliseconds.
int &timeLimit();

// Runs the program with the arguments (no shell; standard streams at /dev/null) and waits
// at most the time limit; a program still running then is killed. Its temporary folder
// (TMPDIR, TEMP, TMP) is the scratch folder: Ghostscript lets even a -dSAFER program write
// into its temporary folder, which must therefore be private to the one run.
core::Result<void> runProgram(const QString &program, const QStringList &arguments,
                              const QString &scratchFolder);
// The full path of a program: /usr/bin/<name> when there, else found on PATH once.
QString programPath(const QString &name);

} // namespace ui::imageio
