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

QByteArray tiffPicture()
{
    QImage pixels(6, 4, QImage::Format_RGB32);
    pixels.fill(QColor(200, 40, 10));
    return ui::BitmapImageRep::initWithQImage(pixels)->TIFFRepresentation()->bytes();
}

} // namespace

class LexwriteFigure : public LiveDocuments
{
protected:
    // A saved content document of three sections: section 2 holds the one figure, whose file
    // becomes `bytes` under `name` (none: no file).
    int saveDocumentWithFigure(const QByteArray &bytes, const QString &name)
    {
        Context context(model);
        documenttesting::GeneratedContent content;
        auto document = documenttesting::makeContentDocument(*context, 3, &content);
        auto figure = figureOf(*content.sections[2]);
        if (!name.isEmpty()) {
            auto wrapper = ui::FileWrapper::initRegularFileWithContents(core::Data::with(bytes));
            wrapper->setPreferredFilename(name);
            figure->setFileWrapper(wrapper);
        } else {
            figure->takeValueForKey(core::Id(), QStringLiteral("data"));
        }
        context->saveChanges();
        return keyOf(*document);
    }
    static core::Ref<tessaline::Figure> figureOf(tessaline::Section &section)
    {
        auto properties =
            core::cast<core::Array>(section.body()->valueForKey(QStringLiteral("properties")));
        for (const core::Id &each : *properties)
            if (auto figure = core::cast<tessaline::Figure>(each))
                return figure;
        return nullptr;
    }
    // The figure's cached conversion, read from a fresh context.
    QByteArray cached(int documentKey, const QString &key)
    {
        Context context(model);
        auto document = fetch<tessaline::Document>(*context, QStringLiteral("Document"),
                                                   core::num(documentKey));
        const auto sections = documenttesting::sectionsInReadingOrder(*document);
        auto data = core::cast<core::Data>(figureOf(*sections[2])->valueForKey(key));
        return data ? data->bytes() : QByteArray();
    }

    // Counting wrappers of the converters: the image one through ImageMagick's "convert", the
    // EPS one through the factory script; `failing` exits 1 without writing.
    void writeConverters(bool failing = false)
    {
        const QString bundle = jobgate::applicationBundlePath();
        writeScript(QStringLiteral("image"), failing
                                                 ? QByteArray("exit 1\n")
                                                 : QByteArray("exec convert \"$1\" \"eps2:$2\"\n"));
        writeScript(QStringLiteral("eps"),
                    "exec '" + bundle.toUtf8() + "/convertEPSScript' \"$1\" \"$2\"\n");
    }
    void writeScript(const QString &name, const QByteArray &body)
    {
        QFile script(_folder.filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho started >> '" + _folder.filePath(name + ".count").toUtf8() +
                     "'\n" + body);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    int starts(const QString &name) const
    {
        return int(readFile(_folder.filePath(name + QStringLiteral(".count"))).count('\n'));
    }
    core::Ref<core::MutableDictionary> job(int key, const Tree &tree, bool postScript = false)
    {
        auto j = lexwriteJob(QStringLiteral("Document"), key, tree.path());
        if (postScript)
            j->setObjectForKey(core::str(QStringLiteral("Generate PostScript")),
                               QStringLiteral("filter"));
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
        EXPECT_EQ(filesOf(tree),
                  (QStringList{QStringLiteral("figure0.eps"), QStringLiteral("figure0.pdf"),
                               QStringLiteral("figure0.tiff")}));
        EXPECT_EQ(readFile(tree.file(QStringLiteral("figure0.tiff"))), tiffPicture());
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
        EXPECT_EQ(filesOf(tree), QStringList{QStringLiteral("figure0.pdf")});
        EXPECT_EQ(starts(QStringLiteral("image")), 1) << "no converter started";
        EXPECT_EQ(starts(QStringLiteral("eps")), 1);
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
    EXPECT_EQ(starts(QStringLiteral("image")) + starts(QStringLiteral("eps")), 0);
}

TEST_F(LexwriteFigure, AFailingConverterLeavesNoCacheAndNoMessage)
{
    writeConverters(true);
    const int key = saveDocumentWithFigure(tiffPicture(), QStringLiteral("picture.tiff"));
    Tree tree;
    const jobgate::JobOutcome outcome = run(job(key, tree));
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(filesOf(tree), QStringList{QStringLiteral("figure0.tiff")});
    EXPECT_EQ(starts(QStringLiteral("image")), 1);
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
        figureOf(*content.sections[2])->takeValueForKey(core::Id(), QStringLiteral("data"));
        context->saveChanges();
        key = keyOf(*document);
    }
    Tree tree;
    ASSERT_EQ(run(job(key, tree)).status, 0);
    EXPECT_EQ(filesOf(tree), QStringList{QStringLiteral("figure1.pdf")});
    const QString tex = tree.tex();
    EXPECT_TRUE(tex.contains(QStringLiteral("figure0")));
    EXPECT_LT(tex.indexOf(QStringLiteral("figure0")), tex.indexOf(QStringLiteral("figure1")));
}
