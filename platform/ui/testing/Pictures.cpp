/*
 * Builds small files in memory for tests and measures colours in images. rtfdNaming combines the
 * text from rtfNaming with the given contents in one directory wrapper, using the same name in the
 * text and as the key.
 */
#include "Pictures.h"

#include <platform/ui/files/FileWrapper.h>

#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace ui::testing {

// Unites one-pixel rectangles, starting from an empty one: matches at (2,1) and (5,3) give a box
// at (2,1), 4 wide and 3 high. Only exact matches count, so blended edge pixels stay outside.
QRect areaOf(const QImage &image, const QColor &color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                box |= QRect(x, y, 1, 1);
    return box;
}

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QPainter painter(&image);
    // Halves are rounded down: a 5 by 3 picture gets a yellow area of 2 by 1.
    painter.fillRect(0, 0, width / 2, height / 2, Qt::yellow);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray tinyPDF()
{
    return QByteArrayLiteral("%PDF-1.1\n"
                             "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 30]>>endobj\n"
                             "trailer<</Root 1 0 R>>\n%%EOF\n");
}

QByteArray rtfNaming(const QString &name, int count)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 Figures:";
    for (int i = 0; i < count; ++i)
        rtf += " figure {{\\NeXTGraphic " + name.toLatin1() + " \\width800 \\height600\n}\\'ac}";
    return rtf + "\\par}";
}

core::Ref<FileWrapper> rtfdNaming(const QString &name, const QByteArray &contents, int count)
{
    auto files = core::MutableDictionary::with();
    files->setObjectForKey(
        FileWrapper::initRegularFileWithContents(core::Data::with(rtfNaming(name, count))),
        QStringLiteral("TXT.rtf"));
    // The file is stored once, however often the text names it.
    files->setObjectForKey(FileWrapper::initRegularFileWithContents(core::Data::with(contents)),
                           name);
    return FileWrapper::initDirectoryWithFileWrappers(files);
}

} // namespace ui::testing
