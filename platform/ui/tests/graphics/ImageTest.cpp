/*
 * Loads images from resource files and raw bytes, writes them out again and checks the pixels that
 * come back. Most checks go through an image's first representation, a bitmap for the TIFF and a
 * document for PDF and EPS. Input that is damaged, of a foreign format or harmful when run must
 * give no image. The name registry and the render time limit are shared by the whole process, so
 * the tests that change them set them again before they end.
 */
#include "Pixels.h"

#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/PDFImageRep.h>

#include <platform/core/system/Bundle.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using namespace ui;
using core::Ref;

namespace {

// Gives a null string when the bundle is not found, which a caller then sees as an empty path.
QString testResource(const QString &name, const QString &type)
{
    Ref<core::Bundle> bundle = core::Bundle::bundleForLibrary(QStringLiteral("UITestResources"));
    return bundle ? bundle->pathForResourceOfType(name, type) : QString();
}

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The quadrants of the test TIFF: red, green on top; blue, yellow below.
void expectQuadrants(const QImage &pixels, int tolerance = 8)
{
    // An ASSERT in a helper leaves just the helper, so the calling test goes on after a wrong
    // size. It keeps the samples below inside the image.
    ASSERT_EQ(pixels.size(), QSize(16, 16));
    // The samples sit one pixel in from the corners, away from the seams between the quadrants,
    // where lossy formats blend colours.
    EXPECT_TRUE(near(pixels.pixelColor(1, 1), QColor(255, 0, 0), tolerance));
    EXPECT_TRUE(near(pixels.pixelColor(14, 1), QColor(0, 192, 0), tolerance));
    EXPECT_TRUE(near(pixels.pixelColor(1, 14), QColor(0, 0, 255), tolerance));
    EXPECT_TRUE(near(pixels.pixelColor(14, 14), QColor(255, 204, 0), tolerance));
}

// Expects at least one representation, so callers check first that the image was loaded.
Ref<ImageRep> firstRep(const Ref<Image> &image)
{
    return core::cast<ImageRep>(image->representations()->objectAtIndex(0));
}

} // namespace

TEST(Image, ATIFFResourceIsReadAndItsTIFFRepresentationReadsBack)
{
    const QString path = testResource(QStringLiteral("Quadrants"), QStringLiteral("tiff"));
    ASSERT_FALSE(path.isEmpty());
    Ref<Image> image = Image::initWithContentsOfFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), core::Size(16, 16));
    ASSERT_TRUE(core::cast<BitmapImageRep>(firstRep(image)));
    expectQuadrants(firstRep(image)->qImage(), 0);
    Ref<core::Data> tiff = image->TIFFRepresentation();
    ASSERT_TRUE(tiff);
    // A TIFF may be little-endian ("II") or big-endian ("MM"), and the writer is free to choose.
    EXPECT_TRUE(tiff->bytes().startsWith("II*") || tiff->bytes().startsWith("MM"));
    Ref<Image> back = Image::initWithData(tiff);
    ASSERT_TRUE(back);
    // QImage treats images of different pixel formats as unequal, so both are brought to one
    // format before the pixels are compared.
    EXPECT_EQ(firstRep(back)->qImage().convertToFormat(QImage::Format_ARGB32),
              firstRep(image)->qImage().convertToFormat(QImage::Format_ARGB32));
}

TEST(Image, NamedImagesAreKeptInTheRegistry)
{
    Ref<Image> image = Image::initWithContentsOfFile(
        testResource(QStringLiteral("Quadrants"), QStringLiteral("tiff")));
    ASSERT_TRUE(image);
    // The name must be free at the start, or the lookups below would prove nothing.
    EXPECT_FALSE(Image::imageNamed(QStringLiteral("ImageTestQuadrants")));
    EXPECT_TRUE(image->setName(QStringLiteral("ImageTestQuadrants")));
    EXPECT_EQ(Image::imageNamed(QStringLiteral("ImageTestQuadrants")), image);
    auto other = core::make<Image>();
    // A name in use is refused and stays with its first holder.
    EXPECT_FALSE(other->setName(QStringLiteral("ImageTestQuadrants")));
    // A null name takes the image out of the registry, which also leaves the name free for later
    // tests.
    EXPECT_TRUE(image->setName(QString()));
    EXPECT_FALSE(Image::imageNamed(QStringLiteral("ImageTestQuadrants")));
}

TEST(Image, EveryBitmapFileTypeIsWrittenAndReadBack)
{
    Ref<Image> image = Image::initWithContentsOfFile(
        testResource(QStringLiteral("Quadrants"), QStringLiteral("tiff")));
    Ref<BitmapImageRep> rep = core::cast<BitmapImageRep>(firstRep(image));
    ASSERT_TRUE(rep);
    struct Case
    {
        int type;
        QByteArray magic;
        // The largest difference allowed per colour channel: 0 for the lossless types, a wide 40
        // for JPEG, which changes colours when it compresses.
        int tolerance;
    };
    const Case cases[] = {
        {PNGFileType, "\x89PNG", 0}, {JPEGFileType, "\xFF\xD8\xFF", 40},
        {GIFFileType, "GIF8", 8},    {TIFFFileType, "", 0},
        {BMPFileType, "BM", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Ref<core::Data> data = rep->representationUsingTypeProperties(c.type, nullptr);
        ASSERT_TRUE(data);
        EXPECT_TRUE(data->bytes().startsWith(c.magic));
        Ref<BitmapImageRep> back = BitmapImageRep::imageRepWithData(data);
        ASSERT_TRUE(back);
        expectQuadrants(back->qImage(), c.tolerance);
    }
    // Type numbers without a format must give no data instead of falling back to some default.
    EXPECT_FALSE(rep->representationUsingTypeProperties(5));
    EXPECT_FALSE(rep->representationUsingTypeProperties(-1));
}

TEST(Image, PDFAndEPSDocumentsBecomeImagesThroughGhostscript)
{
    for (const char *type : {"pdf", "eps"}) {
        SCOPED_TRACE(type);
        Ref<Image> image = Image::initWithContentsOfFile(
            testResource(QStringLiteral("figure"), QString::fromLatin1(type)));
        ASSERT_TRUE(image);
        // The document's own size. The bitmap made from it further down has the same numbers in
        // pixels, one for each unit.
        EXPECT_EQ(image->size(), core::Size(60, 40));
        Ref<PDFImageRep> rep = core::cast<PDFImageRep>(firstRep(image));
        ASSERT_TRUE(rep) << "a document, not a bitmap";
        EXPECT_FALSE(core::cast<BitmapImageRep>(firstRep(image)));
        EXPECT_EQ(rep->kind(),
                  qstrcmp(type, "pdf") == 0 ? PDFImageRep::Kind::PDF : PDFImageRep::Kind::EPS);
        const QImage pixels = rep->qImage();
        // A blue box around a white disc, drawn upright from the first page.
        EXPECT_TRUE(near(pixels.pixelColor(30, 20), QColor(255, 255, 255), 8));
        EXPECT_TRUE(near(pixels.pixelColor(12, 20), QColor(51, 102, 204), 8));
        // Outside the box the page stays transparent. As near() compares alpha too, the white at
        // the centre is known to be painted and not bare page.
        EXPECT_EQ(pixels.pixelColor(2, 2).alpha(), 0);
        // A bitmap of it comes from the rendering.
        Ref<BitmapImageRep> bitmap = BitmapImageRep::imageRepWithData(image->TIFFRepresentation());
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->qImage().size(), QSize(60, 40));
    }
}

TEST(Image, DamagedOrForeignDataAnswersNil)
{
    LogCapture log;
    const QByteArray tiff =
        contentsOf(testResource(QStringLiteral("Quadrants"), QStringLiteral("tiff")));
    // Several cases start with a genuine signature, such as the TIFF cut to 40 bytes and the PDF
    // header without a body, so looking at the first bytes alone would accept them.
    const QByteArray cases[] = {
        "",
        "just some text",
        tiff.left(40),
        "%PDF-1.4\nnothing of a document",
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnosuchoperator\n",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>",
        "P1\n2 2\n0 1\n1 0\n", // a format Qt reads but the system does not take
    };
    for (const QByteArray &bytes : cases)
        EXPECT_FALSE(Image::initWithData(core::Data::with(bytes))) << bytes.left(40).toStdString();
    EXPECT_FALSE(Image::initWithData(nullptr));
    EXPECT_FALSE(Image::initWithContentsOfFile(QStringLiteral("/no/such/file.tiff")));
}

TEST(Image, ADocumentIsRenderedSafelyAndWithinTheTimeLimit)
{
    LogCapture log;
    QTemporaryDir dir;
    // Lies in a fresh directory, so a file found there later can only come from the EPS program.
    const QString written = dir.path() + QStringLiteral("/written");
    // An EPS is a program: it may neither read nor write files, nor run for ever.
    const QByteArray reads = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                             "(/etc/hostname) (r) file pop\n";
    const QByteArray writes = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n(" +
                              written.toUtf8() + ") (w) file pop\n";
    EXPECT_FALSE(Image::initWithData(core::Data::with(reads)));
    EXPECT_FALSE(Image::initWithData(core::Data::with(writes)));
    // A missing image alone would not prove this, as the program could have written its file
    // before it failed.
    EXPECT_FALSE(QFile::exists(written));
    // Shortened so that the endless loop below is stopped early. The limit is static, so the
    // longer one is set again right after it.
    Image::setRenderTimeLimit(1000);
    EXPECT_FALSE(Image::initWithData(
        core::Data::with("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{ } loop\n")));
    Image::setRenderTimeLimit(30000);
    EXPECT_TRUE(log.hasLineStartingWith(QStringLiteral("Image not rendered")));
}
