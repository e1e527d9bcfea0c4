// img2eps <input> <output>: writes the input as an EPS file. What the input is comes from its
// content, never its name, so no name picks a reader: PNG, JPEG, GIF, BMP and TIFF are read
// in process and written as their pixels; PDF, PostScript and EPS go through Ghostscript.
// Status 0 only when the whole EPS file is written; otherwise 1 and one line on standard error.
#include "GhostscriptEPS.h"
#include "PixelEPS.h"

#include <platform/core/values/Data.h>
#include <platform/ui/graphics/BitmapImageRep.h>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

int failure(const QString &why)
{
    std::fprintf(stderr, "img2eps: %s\n", why.toLocal8Bit().constData());
    return 1;
}

enum class Kind
{
    Document,
    PostScript,
    Other
};

Kind kindOf(const QByteArray &bytes)
{
    // PDF readers accept the header anywhere in the first kilobyte.
    if (bytes.left(1024).contains("%PDF-"))
        return Kind::Document;
    // PostScript and EPS, the latter also with the binary header of a DOS EPS file.
    if (bytes.startsWith("%!") || bytes.startsWith("\xC5\xD0\xD3\xC6"))
        return Kind::PostScript;
    return Kind::Other;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return failure(QStringLiteral("usage: img2eps INPUT OUTPUT.eps"));
    QCoreApplication application(argc, argv);
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1").arg(input));
    const QByteArray bytes = file.readAll();
    file.close();

    QByteArray eps;
    const Kind kind = kindOf(bytes);
    if (kind == Kind::Other) {
        auto bitmap = ui::BitmapImageRep::imageRepWithData(core::Data::with(bytes));
        if (!bitmap)
            return failure(QStringLiteral("%1 is neither a picture nor a PDF or PostScript "
                                          "document")
                               .arg(input));
        eps = img2eps::encapsulatedPostScriptOfImage(bitmap->qImage());
    } else {
        core::Result<QByteArray> made = img2eps::ghostscriptEPS(bytes, kind == Kind::PostScript);
        if (!made)
            return failure(made.error());
        eps = std::move(made.value());
    }
    if (eps.isEmpty())
        return failure(QStringLiteral("%1 holds no picture").arg(input));
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(eps) != eps.size() || !out.commit())
        return failure(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
