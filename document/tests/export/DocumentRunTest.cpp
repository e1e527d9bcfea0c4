// A 30-section document with every construct the walks write, written section by section as
// the tools do and compiled by the real TeX programs (pdflatex with PDF figures; latex and
// dvips with EPS figures), and written as one HTML page whose images and links all resolve.
#include "ExportDocument.h"

#include <document/demo/ExportWriter.h>
#include <document/model/Document.h>
#include <document/settings/FactorySettings.h>
#include <document/testing/DocumentFixture.h>
#include <document/testing/InstalledSettings.h>

#include <platform/core/io/InstallPaths.h>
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

// A document of 30 sections is built and saved in a context that closes with SetUp. The tests keep
// only its key and fetch it again in contexts of their own, so what they write comes from stored
// rows and not from objects still in memory.
class DocumentRuns : public LiveDocuments
{
protected:
    void SetUp() override
    {
        LiveDocuments::SetUp();
        Context context(model);
        auto document = makeExportDocument(*context, 30);
        // A fatal failure in SetUp keeps the test's body from running, so no test goes on with an
        // unset key.
        ASSERT_TRUE(document);
        context->saveChanges();
        key = document->primaryKey();
    }

    static QString read(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives an empty string, so a missing log adds nothing to a
        // failure message.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    Id key;
    ui::TestFontScope fonts;
};

} // namespace

TEST_F(DocumentRuns, LaTeXCompiles)
{
    documenttesting::InstalledSettings settings(latexPageFactoryValues());
    // Each pass has its own context, folder and generator, so the second starts without the figure
    // files and numbers of the first.
    for (const bool postScript : {false, true}) {
        SCOPED_TRACE(postScript ? "latex and dvips" : "pdflatex");
        Context context(model);
        QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/run-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        const QString style = postScript ? QStringLiteral("plain") : QStringLiteral("plainnat");
        documentdemo::FileGenerator generator(style, postScript, dir.path(), *context);
        // The key is looked up under the entity Section while the result is taken as a Document;
        // the assertion after it ends the test when none comes back.
        auto document = fetch<Document>(*context, QStringLiteral("Section"), key);
        ASSERT_TRUE(document);
        const QString body = documentdemo::latexOfRoot(*document, generator);
        // The float package is called for because addExportConstructs() places the figures with
        // odd numbers "H": five of the ten counted below.
        EXPECT_TRUE(body.contains(QLatin1String("\\restylefloat{figure}")));
        EXPECT_TRUE(body.contains(QLatin1String("\\begin{eqnarray}")));
        EXPECT_TRUE(body.contains(QLatin1String("\\cite")));
        EXPECT_EQ(generator.figureFileNames().size(), 10);
        ASSERT_TRUE(generator.writeBibliography());
        {
            // The inner block closes the file, which flushes it to the disk before the TeX
            // programs read it.
            QFile file(dir.filePath(QStringLiteral("output.tex")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(documentdemo::wrapInPreamble(body, style, false, true).toUtf8());
        }
        // An empty result means success. Otherwise the last 3000 characters of the log are printed
        // with it.
        EXPECT_EQ(documentdemo::compileLatex(dir.path(), postScript, true), QString())
            << read(dir.filePath(QStringLiteral("output.log"))).right(3000).toStdString();
        // TeX can finish and still leave problems in its log, so the log is searched as well.
        EXPECT_EQ(documentdemo::problemsInLog(dir.filePath(QStringLiteral("output.log"))),
                  QStringList());
        // QFileInfo gives size 0 for a missing file, so this one check covers no output and empty
        // output.
        EXPECT_GT(QFileInfo(dir.filePath(postScript ? QStringLiteral("output.ps")
                                                    : QStringLiteral("output.pdf")))
                      .size(),
                  0);
        // HasFailure() looks at the whole test, so a failed check in the first pass keeps the
        // second pass's folder too.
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
    documentdemo::PageGenerator generator(dir.path());
    auto document = fetch<Document>(*context, QStringLiteral("Section"), key);
    ASSERT_TRUE(document);
    const QString page = documentdemo::htmlOfRoot(*document, generator);
    int images = 0;
    const QRegularExpression image(QStringLiteral("<img src=\"([^\"]*)\">"));
    // The count goes up in the loop's header, once for each match, and must come to the ten
    // figures of the document.
    for (auto it = image.globalMatch(page); it.hasNext(); ++images) {
        const QString path = it.next().captured(1);
        EXPECT_TRUE(path.endsWith(QLatin1String(".png"))) << path.toStdString();
        // The page names images relative to its own folder, so the path is resolved there; a
        // missing file has size 0 and fails.
        EXPECT_GT(QFileInfo(QDir(dir.path()).filePath(path)).size(), 0) << path.toStdString();
    }
    EXPECT_EQ(images, 10);
    // All anchors are gathered before any link is checked, since a link may point to a place
    // further down the page.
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
    EXPECT_FALSE(page.contains(QLatin1String("(null)")));
}
