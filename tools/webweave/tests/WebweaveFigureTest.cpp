// Figure files written by the real tool: a bitmap from its own pixels, vector pictures
// rendered once through the gate, a file that is no picture as its icon, every bitmap type,
// and a figure without a file that keeps its number.
#include "WebweaveSupport.h"

#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/testing/ContentFixtures.h>

#include <platform/core/values/Array.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Image.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

using namespace webweavetest;
using namespace documenttest;

namespace {

// One pixel in the corner differs and the sides are unequal, so a flipped, rotated or wrongly
// sized copy doesn't compare equal.
QImage pixels()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 10));
    image.setPixelColor(0, 0, QColor(10, 120, 250));
    return image;
}

QByteArray pngPicture()
{
    return ui::BitmapImageRep::initWithQImage(pixels())
        ->representationUsingTypeProperties(ui::PNGFileType)
        ->bytes();
}

// The bounding box gives the size that the vector test expects, 30 by 12.
const QByteArray EpsPicture = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 30 12\n"
                              "0 0 moveto 30 12 lineto stroke\nshowpage\n%%EOF\n";

// Brings any bitmap type the toolkit can read to one pixel format by way of PNG. QImage's
// comparison takes the format into account, so expected images must be converted to ARGB32 as
// well. Bytes that can't be read give a null image, whose size is 0 by 0, so size checks fail on
// them too.
QImage decoded(const QByteArray &bytes)
{
    auto rep = ui::BitmapImageRep::imageRepWithData(core::Data::with(bytes));
    auto png = rep ? rep->representationUsingTypeProperties(ui::PNGFileType) : nullptr;
    return png ? QImage::fromData(png->bytes(), "PNG").convertToFormat(QImage::Format_ARGB32)
               : QImage();
}

struct Picture
{
    QByteArray bytes; // empty: the figure has no file
    QString name;
};

} // namespace

// Each test saves a document, runs the tool on its key and inspects the output folder. The tool
// works from the database, so only saved changes reach it.
class WebweaveFigure : public LiveDocuments
{
protected:
    // A saved content document whose figures (sections 2, 5 ...) hold the pictures in turn.
    int saveDocumentWithFigures(const std::vector<Picture> &pictures)
    {
        Context context(model);
        documenttesting::GeneratedContent content;
        // Three sections for each picture, since every third one is used as a figure section: two
        // pictures make six sections, and the figures are at indexes 2 and 5.
        auto document =
            documenttesting::makeContentDocument(*context, int(3 * pictures.size()), &content);
        for (size_t i = 0; i < pictures.size(); ++i) {
            auto figure = figureOf(*content.sections[3 * i + 2]);
            if (pictures[i].bytes.isEmpty()) {
                // Stores a null value in place of the figure's data; the figure itself stays in
                // the text and still gets an image tag.
                figure->takeValueForKey(core::Id(), QStringLiteral("data"));
                continue;
            }
            auto wrapper =
                ui::FileWrapper::initRegularFileWithContents(core::Data::with(pictures[i].bytes));
            wrapper->setPreferredFilename(pictures[i].name);
            figure->setFileWrapper(wrapper);
        }
        context->saveChanges();
        return keyOf(*document);
    }
    // Gives the first figure among the properties of the section's body, or null if there is none.
    // The caller uses the result unchecked, so it must pass a section that was generated with a
    // figure.
    static core::Ref<tessaline::Figure> figureOf(tessaline::Section &section)
    {
        auto properties =
            core::cast<core::Array>(section.body()->valueForKey(QStringLiteral("properties")));
        for (const core::Id &each : *properties)
            if (auto figure = core::cast<tessaline::Figure>(each))
                return figure;
        return nullptr;
    }
    jobgate::JobOutcome runDocument(int key, const Site &site, int fileType = ui::PNGFileType)
    {
        return run(htmlJob(QStringLiteral("Document"), key, site.path(), fileType));
    }
};

// Pixels are compared exactly, and the rendering count of zero shows that the bitmap was converted
// without asking for a drawing.
TEST_F(WebweaveFigure, ABitmapIsWrittenFromItsOwnPixels)
{
    const int key = saveDocumentWithFigures({{pngPicture(), QStringLiteral("picture.png")}});
    Site site;
    const jobgate::JobOutcome outcome = runDocument(key, site);
    ASSERT_EQ(outcome.status, 0) << outcome.transcript.toStdString();
    EXPECT_EQ(site.files(),
              (QStringList{QStringLiteral("figure0.png"), QStringLiteral("index.html")}));
    EXPECT_EQ(site.imageSources(), QStringList{QStringLiteral("./figure0.png")});
    EXPECT_EQ(decoded(readFile(site.file(QStringLiteral("figure0.png")))),
              pixels().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(outcome.imageRenderings, 0);
}

// The written size must be the picture's own, 20 by 10 for the PDF and 30 by 12 for the EPS. The
// count of one means that a figure is not drawn a second time for its file.
TEST_F(WebweaveFigure, VectorPicturesAreRenderedOnceByTheApplication)
{
    const struct
    {
        QByteArray bytes;
        QString name;
        QSize size;
    } cases[] = {
        {documenttesting::contentFixturePdf(), QStringLiteral("drawing.pdf"), QSize(20, 10)},
        {EpsPicture, QStringLiteral("drawing.eps"), QSize(30, 12)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const int key = saveDocumentWithFigures({{c.bytes, c.name}});
        Site site;
        const jobgate::JobOutcome outcome = runDocument(key, site);
        ASSERT_EQ(outcome.status, 0) << outcome.transcript.toStdString();
        EXPECT_EQ(outcome.imageRenderings, 1);
        const QByteArray written = readFile(site.file(QStringLiteral("figure0.png")));
        // The job asks for PNG, so the vector data must not be copied through under a .png name.
        EXPECT_TRUE(written.startsWith("\x89PNG"));
        EXPECT_EQ(decoded(written).size(), c.size);
    }
}

TEST_F(WebweaveFigure, AFileThatIsNoPictureBecomesItsIcon)
{
    const int key =
        saveDocumentWithFigures({{"Plain notes, no picture.\n", QStringLiteral("notes.txt")}});
    Site site;
    const jobgate::JobOutcome outcome = runDocument(key, site);
    ASSERT_EQ(outcome.status, 0) << outcome.transcript.toStdString();
    // The expected icon is made here from a wrapper with the same file name but other contents, so
    // the test relies on the icon following the name and not the data.
    auto wrapper = ui::FileWrapper::initRegularFileWithContents(core::Data::with("x"));
    wrapper->setPreferredFilename(QStringLiteral("notes.txt"));
    auto icon = wrapper->icon();
    ASSERT_TRUE(icon);
    // Both sides go through decoded(), so the icon's TIFF form and the written PNG can be compared
    // pixel by pixel.
    const QImage expected = decoded(icon->TIFFRepresentation()->bytes());
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(decoded(readFile(site.file(QStringLiteral("figure0.png")))), expected);
    EXPECT_EQ(outcome.imageRenderings, 0);
}

// One saved document serves all five types; only the type in the job's user defaults changes
// between runs.
TEST_F(WebweaveFigure, EveryBitmapTypeReadsBackInItsFormat)
{
    const int key = saveDocumentWithFigures({{pngPicture(), QStringLiteral("picture.png")}});
    const struct
    {
        int type;
        QString file;
        QByteArray magic;
    } cases[] = {
        {ui::TIFFFileType, QStringLiteral("figure0.tiff"), "II*"},
        {ui::BMPFileType, QStringLiteral("figure0.bmp"), "BM"},
        {ui::GIFFileType, QStringLiteral("figure0.gif"), "GIF8"},
        {ui::JPEGFileType, QStringLiteral("figure0.jpg"), "\xFF\xD8\xFF"},
        {ui::PNGFileType, QStringLiteral("figure0.png"), "\x89PNG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A new folder for each type, so a file left by an earlier run can't satisfy the checks.
        Site site;
        const jobgate::JobOutcome outcome = runDocument(key, site, c.type);
        ASSERT_EQ(outcome.status, 0) << outcome.transcript.toStdString();
        // The image tag and the file must agree on the extension, which is jpg for JPEG and tiff
        // for TIFF.
        EXPECT_EQ(site.imageSources(), QStringList{QStringLiteral("./") + c.file});
        const QByteArray written = readFile(site.file(c.file));
        EXPECT_TRUE(written.startsWith(c.magic)) << written.left(8).toHex().toStdString();
        // Only the size is compared here, because JPEG doesn't keep exact pixel values.
        EXPECT_EQ(decoded(written).size(), QSize(6, 4));
    }
}

TEST_F(WebweaveFigure, AFigureWithoutAFileKeepsItsNumber)
{
    // The first figure has no file: the second is still figure 1, and the first's image names
    // a file that is missing rather than the second's picture.
    const int key = saveDocumentWithFigures({{}, {pngPicture(), QStringLiteral("picture.png")}});
    Site site;
    const jobgate::JobOutcome outcome = runDocument(key, site);
    ASSERT_EQ(outcome.status, 0) << outcome.transcript.toStdString();
    EXPECT_EQ(site.imageSources(),
              (QStringList{QStringLiteral("./figure0.png"), QStringLiteral("./figure1.png")}));
    // Figure 0 leaves no file behind, while figure 1 keeps the number its tag was given.
    EXPECT_EQ(site.files(),
              (QStringList{QStringLiteral("figure1.png"), QStringLiteral("index.html")}));
    EXPECT_FALSE(outcome.transcript.contains(QStringLiteral("Error")));
    // This line is printed after the figure loop, so it proves that the empty entry was passed
    // over and did not end the job.
    EXPECT_TRUE(outcome.transcript.contains(QStringLiteral("\nTrying to open ")));
}
