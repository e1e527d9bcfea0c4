// A 30-section document with every construct the walks write, written section by section and
// compiled by the real TeX programs (pdflatex with PDF figures; latex and dvips with EPS
// figures), and written as one HTML page whose images and links all resolve.
#include "ExportDocument.h"
#include "LaTeXRun.h"

#include <document/export/NSAttributedStringTessalineHTML.h>
#include <document/export/NSAttributedStringTessalineLaTeX.h>
#include <document/model/Document.h>
#include <document/model/Section.h>
#include <document/settings/FactorySettings.h>
#include <document/testing/DocumentFixture.h>
#include <document/testing/InstalledSettings.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using namespace documenttest;
using namespace exporttest;
using namespace tessaline;

namespace {

class DocumentRuns : public LiveDocuments
{
protected:
    void SetUp() override
    {
        LiveDocuments::SetUp();
        Context context(model);
        auto document = makeExportDocument(*context, 30);
        ASSERT_TRUE(document);
        context->saveChanges();
        key = document->primaryKey();
    }

    // The document's top sections, each with its title and subsections, as the tool writes them.
    template <class Write> QString eachTopSection(FBEditingContext &context, Write &&write)
    {
        auto document = fetch<Document>(context, QStringLiteral("Section"), key);
        EXPECT_TRUE(document);
        QString out;
        const auto tops = document->sortedSubsections();
        for (qsizetype i = 0; i < tops->count(); ++i)
            out += write(
                *core::cast<Section>(tops->objectAtIndex(i))
                     ->attributedStringForLevelIncludeTitlePropertyObserver(1, true, nullptr));
        return out;
    }

    static QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    Id key;
    ui::TestFontScope fonts;
};

// An HTML generator that writes its images as PNG files into a folder.
class PageGenerator : public documenttesting::RecordingGenerator
{
public:
    explicit PageGenerator(QString folder) : _folder(std::move(folder)) {}
    void addFigureFileWrapperPathType(const Ref<ui::FileWrapper> &fileWrapper, const QString &path,
                                      int type) override
    {
        if (fileWrapper) {
            const auto image = ui::Image::initWithData(fileWrapper->regularFileContents());
            const auto tiff = image ? image->TIFFRepresentation() : nullptr;
            const auto rep = tiff ? ui::BitmapImageRep::imageRepWithData(tiff) : nullptr;
            const auto png = rep ? rep->representationUsingTypeProperties(type) : nullptr;
            QFile file(QDir(_folder).filePath(path));
            if (png && file.open(QIODevice::WriteOnly))
                file.write(png->bytes());
        }
        RecordingGenerator::addFigureFileWrapperPathType(fileWrapper, path, type);
    }

private:
    QString _folder;
};

} // namespace

TEST_F(DocumentRuns, LaTeXCompiles)
{
    documenttesting::InstalledSettings settings(latexPageFactoryValues());
    for (const bool postScript : {false, true}) {
        SCOPED_TRACE(postScript ? "latex and dvips" : "pdflatex");
        Context context(model);
        QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/run-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        const QString style = postScript ? QStringLiteral("plain") : QStringLiteral("plainnat");
        FileGenerator generator(style, postScript, dir.path(), *context);
        const QString body = eachTopSection(*context, [&](const core::AttributedString &text) {
            return latexRepresentationWithLaTeXGenerator(text, generator);
        });
        EXPECT_TRUE(body.contains(QLatin1String("\\restylefloat{figure}")));
        EXPECT_TRUE(body.contains(QLatin1String("\\begin{eqnarray")));
        EXPECT_EQ(generator.figureFileNames().size(), 10);
        generator.writeBibliography();
        {
            QFile file(dir.filePath(QStringLiteral("output.tex")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(wrapInPreamble(body, style).toUtf8());
        }
        const QString latex = postScript ? QStringLiteral("latex") : QStringLiteral("pdflatex");
        const QStringList texArguments = {QStringLiteral("-no-shell-escape"),
                                          QStringLiteral("-interaction=nonstopmode"),
                                          QStringLiteral("output.tex")};
        const std::vector<std::pair<QString, QStringList>> steps = {
            {latex, texArguments},
            {QStringLiteral("bibtex"), {QStringLiteral("output")}},
            {latex, texArguments},
            {latex, texArguments},
        };
        for (const auto &[program, arguments] : steps) {
            const TeXRun run = runTeX(program, arguments, dir.path());
            ASSERT_TRUE(run.failure.isEmpty()) << run.failure.toStdString();
            EXPECT_EQ(run.status, 0)
                << program.toStdString() << "\n"
                << read(dir.filePath(QStringLiteral("output.log"))).right(3000).toStdString();
        }
        EXPECT_EQ(problemsInLog(dir.filePath(QStringLiteral("output.log"))), QStringList());
        if (postScript) {
            const TeXRun run = runTeX(
                QStringLiteral("dvips"),
                {QStringLiteral("-o"), QStringLiteral("output.ps"), QStringLiteral("output.dvi")},
                dir.path());
            ASSERT_TRUE(run.failure.isEmpty()) << run.failure.toStdString();
            EXPECT_EQ(run.status, 0);
            EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("output.ps"))).size(), 0);
        } else {
            EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("output.pdf"))).size(), 0);
        }
        if (HasFailure())
            dir.setAutoRemove(false);
    }
}

TEST_F(DocumentRuns, HTMLPageResolves)
{
    documenttesting::InstalledSettings settings(htmlPageFactoryValues());
    Context context(model);
    QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/page-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    PageGenerator generator(dir.path());
    const QString page = eachTopSection(*context, [&](const core::AttributedString &text) {
        return htmlRepresentationWithHTMLGenerator(text, generator);
    });
    int images = 0;
    const QRegularExpression image(QStringLiteral("<img src=\"([^\"]*)\">"));
    for (auto it = image.globalMatch(page); it.hasNext(); ++images) {
        const QString path = it.next().captured(1);
        EXPECT_TRUE(path.endsWith(QLatin1String(".png"))) << path.toStdString();
        EXPECT_GT(QFileInfo(QDir(dir.path()).filePath(path)).size(), 0) << path.toStdString();
    }
    EXPECT_EQ(images, 10);
    QSet<QString> anchors;
    const QRegularExpression anchor(QStringLiteral("<a name=\"([^\"]*)\">"));
    for (auto it = anchor.globalMatch(page); it.hasNext();)
        anchors.insert(it.next().captured(1));
    int links = 0;
    const QRegularExpression link(QStringLiteral("href=\"index.html#([^\"]*)\""));
    for (auto it = link.globalMatch(page); it.hasNext(); ++links) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(anchors.contains(name)) << name.toStdString();
    }
    EXPECT_GT(links, 30);
}
