// Figure files and their cached conversions, with the converter settings pointed at small
// wrappers that count their starts and run real programs: what is written for each filter, what
// is stored for the next job, a converter that fails, and a figure without a file.
#include "LexwriteSupport.h"

#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/testing/ContentFixtures.h>

#include <platform/core/values/Array.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/BitmapImageRep.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

using namespace lexwritetest;
using namespace documenttest;

namespace {

// Runs jobs on documents with a figure and checks three things together: the figure files in the
// tree, how often each converter was started, and the conversions stored with the figure. A TIFF
// goes through two steps, to EPS by the "image" script and on to PDF by the "eps" script; the
// PostScript filter stops at EPS. The scripts must be written before a job that converts. Their
// count files and the stored conversions outlast a job, so expected counts add up within a test.
QByteArray tiffPicture()
{
    QImage pixels(6, 4, QImage::Format_RGB32);
    pixels.fill(QColor(200, 40, 10));
    return ui::BitmapImageRep::initWithQImage(pixels)->TIFFRepresentation()->bytes();
}

} // namespace

// GoogleTest makes a new object for every test, and with it a new folder, so all counts begin at
// zero.
class LexwriteFigure : public LiveDocuments
{
protected:
    // A saved content document of three sections: section 2 holds the one figure, whose file
    // becomes `bytes` under `name` (none: no file).
    int saveDocumentWithFigure(const QByteArray &bytes, const QString &name)
    {
        Context context(model);
        documenttesting::GeneratedContent content;
        // Three sections are the fewest that give a section at index 2, where the generator puts
        // its first figure.
        auto document = documenttesting::makeContentDocument(*context, 3, &content);
        auto figure = figureOf(*content.sections[2]);
        // The name decides, not the bytes: with an empty name `bytes` is ignored and the figure's
        // data is set to null.
        if (!name.isEmpty()) {
            auto wrapper = ui::FileWrapper::initRegularFileWithContents(core::Data::with(bytes));
            // The ending of this name is carried into the tree: "picture.tiff" is written as
            // "figure0.tiff".
            wrapper->setPreferredFilename(name);
            figure->setFileWrapper(wrapper);
        } else {
            figure->takeValueForKey(core::Id(), QStringLiteral("data"));
        }
        context->saveChanges();
        return keyOf(*document);
    }
    // The figure's cached conversion set to a file of that content under another name.
    void setCache(int documentKey, const QString &key, const QByteArray &bytes)
    {
        Context context(model);
        auto document = fetch<tessaline::Document>(*context, QStringLiteral("Document"),
                                                   core::num(documentKey));
        const auto sections = documenttesting::sectionsInReadingOrder(*document);
        // A cache holds a serialized file wrapper, not the bare bytes of the picture. Bare bytes
        // under the key would not have the form that the tests unwrap.
        auto wrapper = ui::FileWrapper::initRegularFileWithContents(core::Data::with(bytes));
        // The name differs from "figure0" on purpose of the check: a job that used the stored name
        // would write "stored-name.eps" and be noticed.
        wrapper->setPreferredFilename(QStringLiteral("stored-name.") + key);
        figureOf(*sections[2])->takeValueForKey(core::Id(wrapper->serializedRepresentation()), key);
        context->saveChanges();
    }
    // The figure's cached conversion, read from a fresh context.
    QByteArray cached(int documentKey, const QString &key)
    {
        Context context(model);
        auto document = fetch<tessaline::Document>(*context, QStringLiteral("Document"),
                                                   core::num(documentKey));
        const auto sections = documenttesting::sectionsInReadingOrder(*document);
        auto data = core::cast<core::Data>(figureOf(*sections[2])->valueForKey(key));
        // Gives the serialized wrapper, which must be unwrapped before it is compared with a file.
        // No cache gives an empty array.
        return data ? data->bytes() : QByteArray();
    }

    // Counting wrappers of the factory converters in the application's bundle; `failing`
    // exits 1 without writing.
    void writeConverters(bool failing = false)
    {
        const QString bundle = jobgate::applicationBundlePath();
        // exec hands the script's process to the real converter, whose exit status thus becomes
        // that of the script. The quotes around the arguments keep paths with spaces whole.
        writeScript(QStringLiteral("image"),
                    failing ? QByteArray("exit 1\n")
                            : "exec '" + bundle.toUtf8() + "/ImageMagick/convert' \"$1\" \"$2\"\n");
        // This one stays a working converter even with `failing`, so a count of zero for it means
        // that it was not started, not that it broke.
        writeScript(QStringLiteral("eps"),
                    "exec '" + bundle.toUtf8() + "/convertEPSScript' \"$1\" \"$2\"\n");
    }
    void writeScript(const QString &name, const QByteArray &body)
    {
        QFile script(_folder.filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The line is added before the body runs, so a start counts even when the body fails. The
        // folder's path stands in single quotes and must not contain one itself.
        script.write("#!/bin/sh\necho started >> '" + _folder.filePath(name + ".count").toUtf8() +
                     "'\n" + body);
        // Closing writes out the buffered bytes before the tool can start the script; the execute
        // permission set next is needed for starting it directly.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    int starts(const QString &name) const
    {
        // One line per start. A script that never ran has no count file, which readFile returns as
        // empty, giving 0.
        return int(readFile(_folder.filePath(name + QStringLiteral(".count"))).count('\n'));
    }
    core::Ref<core::MutableDictionary> job(int key, const Tree &tree, bool postScript = false)
    {
        auto j = lexwriteJob(QStringLiteral("Document"), key, tree.path());
        // Replaces the PDF filter that lexwriteJob sets by default.
        if (postScript)
            j->setObjectForKey(core::str(QStringLiteral("Generate PostScript")),
                               QStringLiteral("filter"));
        // The two paths are nested under "userDefaults", where lexwriteJob has put the factory
        // settings. They are set even when a test has written no scripts.
        jobgate::applyOverrides(
            *j, *core::Dictionary::with(
                    {{QStringLiteral("userDefaults"),
                      core::Id(core::Dictionary::with(
                          {{QStringLiteral("convertImageToolPath"),
                            core::str(_folder.filePath(QStringLiteral("image")))},
                           {QStringLiteral("convertEPSScriptPath"),
                            core::str(_folder.filePath(QStringLiteral("eps")))}}))}}));
        return j;
    }
    static QStringList filesOf(const Tree &tree)
    {
        // Lists by name, so expected lists must be in that order: eps, pdf, tiff. The "output"
        // files are left out by the pattern.
        return QDir(tree.path()).entryList({QStringLiteral("figure*")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir _folder;
};

TEST_F(LexwriteFigure, ATIFFIsConvertedOnceAndTheCachesServeTheNextJob)
{
    writeConverters();
    const int key = saveDocumentWithFigure(tiffPicture(), QStringLiteral("picture.tiff"));
    {
        Tree tree;
        ASSERT_EQ(run(job(key, tree)).status, 0);
        // The source and the EPS between the two steps stay in the tree beside the final PDF.
        EXPECT_EQ(filesOf(tree),
                  (QStringList{QStringLiteral("figure0.eps"), QStringLiteral("figure0.pdf"),
                               QStringLiteral("figure0.tiff")}));
        EXPECT_EQ(readFile(tree.file(QStringLiteral("figure0.tiff"))), tiffPicture());
        // Just the signature is compared, because the rest of the file is up to the converter.
        EXPECT_TRUE(readFile(tree.file(QStringLiteral("figure0.pdf"))).startsWith("%PDF"));
        EXPECT_EQ(starts(QStringLiteral("image")), 1);
        EXPECT_EQ(starts(QStringLiteral("eps")), 1);
    }
    // Both conversions were stored.
    const QByteArray pdf = cached(key, QStringLiteral("pdf"));
    EXPECT_FALSE(cached(key, QStringLiteral("eps")).isEmpty());
    ASSERT_FALSE(pdf.isEmpty());
    {
        Tree tree;
        ASSERT_EQ(run(job(key, tree)).status, 0);
        // The stored PDF is the last step, so neither the source nor the EPS is written this time.
        EXPECT_EQ(filesOf(tree), QStringList{QStringLiteral("figure0.pdf")});
        // The count file is the one from the first job, so 1 means that the second added nothing.
        EXPECT_EQ(starts(QStringLiteral("image")), 1) << "no converter started";
        EXPECT_EQ(starts(QStringLiteral("eps")), 1);
        // The cache is unwrapped first, since the tree holds the plain picture.
        EXPECT_EQ(readFile(tree.file(QStringLiteral("figure0.pdf"))),
                  ui::FileWrapper::initWithSerializedRepresentation(core::Data::with(pdf))
                      ->regularFileContents()
                      ->bytes());
    }
}

TEST_F(LexwriteFigure, AnEPSUnderThePostScriptFilterIsWrittenAsItIs)
{
    writeConverters();
    const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                           "0 0 moveto 10 10 lineto stroke\n%%EOF\n";
    const int key = saveDocumentWithFigure(eps, QStringLiteral("drawing.eps"));
    Tree tree;
    ASSERT_EQ(run(job(key, tree, true)).status, 0);
    EXPECT_EQ(filesOf(tree), QStringList{QStringLiteral("figure0.eps")});
    EXPECT_EQ(readFile(tree.file(QStringLiteral("figure0.eps"))), eps);
    // Counts cannot be negative, so a sum of 0 means that neither script was started.
    EXPECT_EQ(starts(QStringLiteral("image")) + starts(QStringLiteral("eps")), 0);
}

TEST_F(LexwriteFigure, AFailingConverterLeavesNoCacheAndNoMessage)
{
    writeConverters(true);
    const int key = saveDocumentWithFigure(tiffPicture(), QStringLiteral("picture.tiff"));
    Tree tree;
    const jobgate::JobOutcome outcome = run(job(key, tree));
    // A failed conversion does not fail the job, and the source picture is still written.
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(filesOf(tree), QStringList{QStringLiteral("figure0.tiff")});
    EXPECT_EQ(starts(QStringLiteral("image")), 1);
    // The second step has no EPS to work on after the first has failed, so it is never started.
    EXPECT_EQ(starts(QStringLiteral("eps")), 0);
    EXPECT_FALSE(outcome.transcript.contains(QStringLiteral("Error")));
    EXPECT_TRUE(outcome.transcript.contains(QStringLiteral("WritingFiles")));
    EXPECT_TRUE(cached(key, QStringLiteral("eps")).isEmpty());
    EXPECT_TRUE(cached(key, QStringLiteral("pdf")).isEmpty());
}

TEST_F(LexwriteFigure, AFigureWithoutAFileKeepsItsNumber)
{
    // Two figures (sections 2 and 5), the first without a file: the second is still figure 1,
    // and the first's include names a file that is missing rather than the second's picture.
    int key = 0;
    {
        Context context(model);
        documenttesting::GeneratedContent content;
        auto document = documenttesting::makeContentDocument(*context, 6, &content);
        // The data is removed before the save, so the tool never sees a file for this figure.
        figureOf(*content.sections[2])->takeValueForKey(core::Id(), QStringLiteral("data"));
        context->saveChanges();
        key = keyOf(*document);
    }
    Tree tree;
    // No scripts are written in this test: the remaining figure is a PDF, which needs no
    // conversion under the PDF filter.
    ASSERT_EQ(run(job(key, tree)).status, 0);
    EXPECT_EQ(filesOf(tree), QStringList{QStringLiteral("figure1.pdf")});
    const QString tex = tree.tex();
    // Needed for the comparison below, which a missing "figure0" would pass with its position of
    // -1.
    EXPECT_TRUE(tex.contains(QStringLiteral("figure0")));
    EXPECT_LT(tex.indexOf(QStringLiteral("figure0")), tex.indexOf(QStringLiteral("figure1")));
}

TEST_F(LexwriteFigure, CachesAreTakenFromTheLastStepBackUnderTheFigureName)
{
    writeConverters();
    const int key = saveDocumentWithFigure(tiffPicture(), QStringLiteral("picture.tiff"));
    // An EPS cache alone: the EPS file comes from it and only the PDF conversion runs.
    const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                           "0 0 moveto 10 10 lineto stroke\n%%EOF\n";
    setCache(key, QStringLiteral("eps"), eps);
    {
        Tree tree;
        ASSERT_EQ(run(job(key, tree)).status, 0);
        // With the EPS taken from the cache the chain starts at its second step, and the TIFF is
        // not written at all.
        EXPECT_EQ(filesOf(tree),
                  (QStringList{QStringLiteral("figure0.eps"), QStringLiteral("figure0.pdf")}));
        EXPECT_EQ(readFile(tree.file(QStringLiteral("figure0.eps"))), eps);
        EXPECT_EQ(starts(QStringLiteral("image")), 0);
        EXPECT_EQ(starts(QStringLiteral("eps")), 1);
        // The PDF made from the cached EPS is stored too; the second half of the test then
        // replaces it with a known one.
        EXPECT_FALSE(cached(key, QStringLiteral("pdf")).isEmpty());
    }
    // A PDF cache under another name: written as the figure's PDF file, nothing started.
    setCache(key, QStringLiteral("pdf"), documenttesting::contentFixturePdf());
    {
        Tree tree;
        ASSERT_EQ(run(job(key, tree)).status, 0);
        // Lists the whole folder instead of the "figure" files alone, so a file under the cache's
        // own name would show up.
        EXPECT_EQ(QDir(tree.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("figure0.pdf"), QStringLiteral("output.bib"),
                               QStringLiteral("output.tex")}));
        EXPECT_EQ(readFile(tree.file(QStringLiteral("figure0.pdf"))),
                  documenttesting::contentFixturePdf());
        // The 1 is left from the first job, so this one has started nothing.
        EXPECT_EQ(starts(QStringLiteral("image")) + starts(QStringLiteral("eps")), 1);
    }
}

TEST_F(LexwriteFigure, AnOpaquePNGUnderThePostScriptFilterKeepsItsPixels)
{
    writeConverters();
    const QImage pixels = testPicture(300, 170);
    // PNG is lossless and the picture has no alpha channel, so the pixels in `pixels` are exactly
    // what the EPS should show.
    const QByteArray png = ui::BitmapImageRep::initWithQImage(pixels)
                               ->representationUsingTypeProperties(ui::PNGFileType)
                               ->bytes();
    const int key = saveDocumentWithFigure(png, QStringLiteral("picture.png"));
    Tree tree;
    ASSERT_EQ(run(job(key, tree, true)).status, 0);
    EXPECT_EQ(filesOf(tree),
              (QStringList{QStringLiteral("figure0.eps"), QStringLiteral("figure0.png")}));
    EXPECT_EQ(readFile(tree.file(QStringLiteral("figure0.png"))), png);
    EXPECT_EQ(starts(QStringLiteral("image")), 1);
    EXPECT_EQ(starts(QStringLiteral("eps")), 0);
    EXPECT_TRUE(tree.tex().contains(QStringLiteral("figure0.eps")));
    // The EPS is drawn at 72 pixels per inch, where one point is one pixel, so a picture of 300 by
    // 170 points comes back as 300 by 170 pixels.
    const QImage shown = renderedEPS(tree.file(QStringLiteral("figure0.eps")),
                                     _folder.filePath(QStringLiteral("shown.png")));
    EXPECT_EQ(shown.size(), pixels.size());
    // Allows one step of rounding per channel. A difference in size gives INT_MAX and fails here
    // too.
    EXPECT_LE(largestChannelDifference(shown, pixels), 1);
    EXPECT_FALSE(cached(key, QStringLiteral("eps")).isEmpty());
}

TEST_F(LexwriteFigure, TheConvertersComeFromTheJobNotTheToolsOwnSettings)
{
    // The tool's own settings file names other converters; the job's settings hold.
    writeConverters();
    // The script fails but still counts its starts, so any use of it would be seen.
    writeScript(QStringLiteral("own"), "exit 1\n");
    const QString config = _folder.filePath(QStringLiteral("config"));
    // Both settings name the same script, so one count covers both converters. writeFile makes the
    // "config" folder on the way.
    writeFile(config + QStringLiteral("/Lexwrite.plist"),
              "{ convertImageToolPath = \"" + _folder.filePath(QStringLiteral("own")).toUtf8() +
                  "\"; convertEPSScriptPath = \"" +
                  _folder.filePath(QStringLiteral("own")).toUtf8() + "\"; }");
    const int key = saveDocumentWithFigure(tiffPicture(), QStringLiteral("picture.tiff"));
    Tree tree;
    // The variable points the tool at the settings folder written above, for this run alone.
    ASSERT_EQ(run(job(key, tree), {{QStringLiteral("QUILLARY_CONFIG_HOME"), config}}).status, 0);
    EXPECT_EQ(starts(QStringLiteral("own")), 0);
    EXPECT_EQ(starts(QStringLiteral("image")), 1);
    EXPECT_EQ(starts(QStringLiteral("eps")), 1);
}
