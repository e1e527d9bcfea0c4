#pragma once

#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QStringList>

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
// The first page of a PDF or EPS document, rendered at 72 pixels per inch by Ghostscript
// (-dSAFER, an argument list, files in the private temporary folder, a bounded wait).
core::Result<QImage> renderDocument(QByteArrayView bytes, SourceKind kind);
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
