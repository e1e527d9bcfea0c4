// The figure converter alone: every input kind it reads, chosen by content whatever the file's
// name, and what it does with anything else.
#include "LexwriteSupport.h"

#include <document/testing/ContentFixtures.h>

#include <platform/core/values/Data.h>
#include <platform/ui/graphics/BitmapImageRep.h>

#include <QFileInfo>

namespace {

QString converter()
{
    // The converter is run from the application bundle, where it goes by this name.
    return jobgate::applicationBundlePath() + QStringLiteral("/ImageMagick/convert");
}

struct Conversion
{
    // Neither 0 nor 1, the two statuses that the converter's main returns, so a crash cannot pass
    // for a success or an orderly refusal.
    int status = -1;
    QByteArray error;
};

Conversion convert(const QString &input, const QString &output)
{
    QProcess process;
    process.start(converter(), {input, output});
    // No limit on the wait here; for a PDF or PostScript input the converter itself stops
    // Ghostscript after 30 seconds.
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError()};
}

// Gives an empty array when the encoder returns nothing, which the table test refuses before it
// runs the converter.
QByteArray encoded(const QImage &image, int fileType)
{
    auto data =
        ui::BitmapImageRep::initWithQImage(image)->representationUsingTypeProperties(fileType);
    return data ? data->bytes() : QByteArray();
}

// The blue rectangle covers 30 by 20 points inside a 40 by 30 bounding box. The two sizes differ
// so that the rendering shows which of them the result was cropped to.
const QByteArray Drawing = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 30\n%%EndComments\n"
                           "0 0 1 setrgbcolor 5 5 30 20 rectfill showpage\n%%EOF\n";

} // namespace

// Takes each input through the converter, a rendering of the result and a further conversion to
// PDF, so the EPS is judged by other readers too and not by its text alone.
TEST(Img2eps, EveryKindByItsContent)
{
    QTemporaryDir folder;
    // Width and height differ, so that swapping them would show in the size of the rendering.
    const QImage small = lexwritetest::testPicture(12, 9);
    struct Case
    {
        const char *what;
        QString name;
        QByteArray bytes;
        bool converted;
        QSize size; // of the rendering; empty: any size
    };
    // The last two rows carry a name that contradicts the content: a PDF called .png must still
    // convert, and text called .png must be refused.
    const Case cases[] = {
        {"PNG", QStringLiteral("a.png"), encoded(small, ui::PNGFileType), true, small.size()},
        {"JPEG", QStringLiteral("a.jpg"), encoded(small, ui::JPEGFileType), true, small.size()},
        {"GIF", QStringLiteral("a.gif"), encoded(small, ui::GIFFileType), true, small.size()},
        {"BMP", QStringLiteral("a.bmp"), encoded(small, ui::BMPFileType), true, small.size()},
        {"TIFF", QStringLiteral("a.tiff"), encoded(small, ui::TIFFFileType), true, small.size()},
        {"PDF", QStringLiteral("a.pdf"), documenttesting::contentFixturePdf(), true, {}},
        // Ghostscript's EPS is cropped to what is drawn.
        {"EPS", QStringLiteral("a.eps"), Drawing, true, QSize(30, 20)},
        {"a PDF named as a PNG",
         QStringLiteral("x.png"),
         documenttesting::contentFixturePdf(),
         true,
         {}},
        {"text", QStringLiteral("notes.png"), "just some words\n", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString input = folder.filePath(c.name);
        // Added to the full name, so cases that differ only in their extension, such as a.png and
        // a.jpg, do not share an output in the common folder.
        const QString output = folder.filePath(c.name + QStringLiteral(".eps"));
        lexwritetest::writeFile(input, c.bytes);
        const Conversion result = convert(input, output);
        if (!c.converted) {
            EXPECT_EQ(result.status, 1);
            // One newline means one line of message, which is what a caller showing the error
            // relies on.
            EXPECT_EQ(result.error.count('\n'), 1) << result.error.toStdString();
            EXPECT_TRUE(result.error.startsWith("img2eps: ")) << result.error.toStdString();
            // The converter opens its output only after it has a finished EPS, so a refused input
            // leaves no file behind, not even an empty one.
            EXPECT_FALSE(QFileInfo::exists(output));
            continue;
        }
        ASSERT_EQ(result.status, 0) << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        const QByteArray eps = lexwritetest::readFile(output);
        EXPECT_TRUE(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0\n")) << eps.left(80).toStdString();
        const QImage shown = lexwritetest::renderedEPS(output, output + QStringLiteral(".png"));
        ASSERT_FALSE(shown.isNull());
        // The PDF rows give no size, so for them it is enough that the rendering has more than 100
        // pixels, which rules out a tiny or empty picture.
        if (!c.size.isEmpty())
            EXPECT_EQ(shown.size(), c.size);
        else
            EXPECT_GT(shown.width() * shown.height(), 100);
        // The factory EPS converter makes a PDF of what came out.
        QProcess pdf;
        pdf.start(jobgate::applicationBundlePath() + QStringLiteral("/convertEPSScript"),
                  {output, output + QStringLiteral(".pdf")});
        pdf.waitForFinished(-1);
        EXPECT_EQ(pdf.exitCode(), 0);
        EXPECT_TRUE(lexwritetest::readFile(output + QStringLiteral(".pdf")).startsWith("%PDF-"));
    }
}

TEST(Img2eps, AGreyPictureAndMissingInput)
{
    QTemporaryDir folder;
    QImage grey(20, 10, QImage::Format_Grayscale8);
    // A ramp from left to right in steps of 12, from 0 to 19 * 12 = 228, which stays within a
    // byte. Red, green and blue are equal, so the picture has to take the one-component path.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            grey.setPixel(x, y, qRgb(x * 12, x * 12, x * 12));
    const QString input = folder.filePath(QStringLiteral("grey.png"));
    lexwritetest::writeFile(input, encoded(grey, ui::PNGFileType));
    const QString eps = folder.filePath(QStringLiteral("grey.eps"));
    ASSERT_EQ(convert(input, eps).status, 0);
    // Shows that the grey path was taken; an RGB file could render to the same pixels and pass the
    // checks below.
    EXPECT_TRUE(lexwritetest::readFile(eps).contains("/DeviceGray setcolorspace"));
    const QImage shown =
        lexwritetest::renderedEPS(eps, folder.filePath(QStringLiteral("grey.png.png")));
    ASSERT_EQ(shown.size(), grey.size());
    // Looks at the last column, where the value should be 228, and allows a difference of one for
    // rounding in the renderer.
    EXPECT_LE(std::abs(qRed(shown.pixel(19, 5)) - 19 * 12), 1);

    // The input cannot be opened, so the converter ends before it touches the output name.
    const Conversion missing = convert(folder.filePath(QStringLiteral("none.png")),
                                       folder.filePath(QStringLiteral("none.eps")));
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("none.eps"))));
}
