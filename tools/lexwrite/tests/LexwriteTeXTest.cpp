// The user's road with real TeX: a stored document with formulas, figures and citations is
// written as a LaTeX tree by Lexwrite, which runs the factory filter over it into a PDF and
// asks the desktop to show the output folder; a book with a PDF and a bitmap figure goes through
// the factory PostScript filter with an index.
#include "LexwriteSupport.h"

#include <document/model/Book.h>
#include <document/model/Document.h>
#include <document/testing/ContentFixtures.h>

#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/BitmapImageRep.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace lexwritetest;
using namespace documenttest;

// Takes stored content all the way to typeset output with the TeX programs installed on the
// machine. Each test builds and saves its content in an inner block, keeps the key, and then
// describes the job with switches, a preamble and, where needed, a filter or a bibliography style.
// After the run the files in the tree are the evidence: the TeX log, the bibliography or index
// files and the finished output are checked along with the exit status, since a status of 0 alone
// does not prove a good typesetting run.
class LexwriteTeX : public LiveDocuments
{
};

TEST_F(LexwriteTeX, AStoredDocumentBecomesAPDFAndItsFolderIsShown)
{
    int key = 0;
    {
        // The context ends with this block, before the tool starts, so the content has to be saved
        // here and the key is all that is carried on.
        Context context(model);
        auto document = documenttesting::makeContentDocument(*context, 30);
        ASSERT_TRUE(document);
        context->saveChanges();
        key = keyOf(*document);
    }
    Tree tree;
    // A desktop session faked: a stand-in opener first on the path records what it is asked.
    QTemporaryDir desktop;
    const QString opened = desktop.filePath(QStringLiteral("opened"));
    {
        QFile opener(desktop.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        // Each argument goes on a line of its own and is appended, so several calls are all kept
        // and the check at the end can look for the folder as one whole line.
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.toUtf8() + "'\n");
        // Closing flushes the script and ends the write access; Linux refuses to execute a file
        // that is still open for writing.
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    auto job =
        lexwriteJob(QStringLiteral("Document"), key, tree.path(),
                    {QStringLiteral("typerun"), QStringLiteral("createBibliography"),
                     QStringLiteral("createTitlePage"), QStringLiteral("createTableOfContents")});
    // The packages have to match the content: a command from a package that is not loaded is an
    // undefined control sequence, which TeX reports on a log line starting with an exclamation
    // mark, and the log check below would fail.
    job->setObjectForKey(core::str(QStringLiteral("\\documentclass{article}\n"
                                                  "\\usepackage{amsmath,amssymb,graphicx}")),
                         QStringLiteral("preamble"));
    // The bibliography style is registered by a full path in a folder of its own: the tree
    // holds it under its name, where BibTeX finds it.
    QProcess which;
    which.start(QStringLiteral("kpsewhich"), {QStringLiteral("plain.bst")});
    // Also false when kpsewhich could not be started, so a machine without TeX stops here.
    ASSERT_TRUE(which.waitForFinished());
    const QByteArray plain =
        readFile(QString::fromLocal8Bit(which.readAllStandardOutput()).trimmed());
    ASSERT_FALSE(plain.isEmpty());
    // The style gets a name of the test's own. With plain, BibTeX would find the installed copy
    // and the test would pass without the file in the tree.
    job->setObjectForKey(core::str(QStringLiteral("registeredplain")),
                         QStringLiteral("bibliographyStyle"));
    job->setObjectForKey(core::Id(core::Dictionary::with(
                             {{desktop.filePath(QStringLiteral("styles/registeredplain.bst")),
                               core::str(QString::fromUtf8(plain))}})),
                         QStringLiteral("requiredBibFiles"));
    const jobgate::JobOutcome outcome =
        run(job, {{QStringLiteral("PATH"), desktop.path() + u':' + qEnvironmentVariable("PATH")},
                  {QStringLiteral("DISPLAY"), QStringLiteral(":42")},
                  {QStringLiteral("LC_ALL"), QStringLiteral("C")}});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.transcript.contains(QStringLiteral("CompilingLaTeX\n")));
    EXPECT_GT(QFileInfo(tree.file(QStringLiteral("output.pdf"))).size(), 0)
        << outcome.transcript.right(3000).toStdString();
    const QString log = QString::fromUtf8(readFile(tree.file(QStringLiteral("output.log"))));
    // An error on the very first line has no newline before it, hence the two conditions.
    EXPECT_FALSE(log.startsWith(u'!') || log.contains(QStringLiteral("\n!")))
        << log.right(3000).toStdString();
    // LaTeX warns about undefined citations and references until they are resolved, so the word
    // must be gone from the log of the last pass.
    EXPECT_FALSE(log.contains(QStringLiteral("undefined"))) << log.right(3000).toStdString();
    EXPECT_TRUE(readFile(tree.file(QStringLiteral("output.bbl"))).contains("\\bibitem"));
    // BibTeX names the style file it read in its own log, which tells the registered copy from
    // another style.
    EXPECT_TRUE(readFile(tree.file(QStringLiteral("output.blg"))).contains("registeredplain.bst"));
    // The filter opens the PDF itself; the tool asks for the folder.
    EXPECT_TRUE(QString::fromUtf8(readFile(opened)).split(u'\n').contains(tree.path()))
        << readFile(opened).toStdString();
}

TEST_F(LexwriteTeX, ABookWithAPDFAndABitmapFigureBecomesPostScriptWithAnIndex)
{
    int key = 0;
    {
        Context context(model);
        documenttesting::GeneratedContent content;
        // Front matter, appendix and back matter: every section is written.
        auto book = documenttesting::makeContentBook(*context, 3, 6, &content);
        ASSERT_TRUE(book);
        std::vector<core::Ref<tessaline::Figure>> figures;
        for (const auto &section : content.sections)
            if (auto figure = figureOf(*section))
                figures.push_back(figure);
        // Two are needed because the last figure is turned into a bitmap below and another must
        // keep the contents it was made with.
        ASSERT_GE(figures.size(), 2u);
        auto png = ui::FileWrapper::initRegularFileWithContents(
            ui::BitmapImageRep::initWithQImage(testPicture(40, 30))
                ->representationUsingTypeProperties(ui::PNGFileType));
        png->setPreferredFilename(QStringLiteral("picture.png"));
        figures.back()->setFileWrapper(png);
        auto body = content.sections.front()->body();
        // Changed before saveChanges, so the index entry is part of the stored text that the tool
        // reads.
        body->setString(body->string() +
                        QStringLiteral("<emphasis kind=2>\\index{quill}</emphasis>"));
        context->saveChanges();
        key = keyOf(*book);
    }
    Tree tree;
    auto job = lexwriteJob(QStringLiteral("Book"), key, tree.path(),
                           {QStringLiteral("typerun"), QStringLiteral("makeIndex"),
                            QStringLiteral("createTableOfContents")});
    job->setObjectForKey(core::str(QStringLiteral("Generate PostScript")),
                         QStringLiteral("filter"));
    // The makeidx package supplies \printindex, and the book class has the front and back matter
    // commands that article lacks.
    job->setObjectForKey(
        core::str(QStringLiteral("\\documentclass{book}\n"
                                 "\\usepackage{amsmath,amssymb,graphicx,makeidx}")),
        QStringLiteral("preamble"));
    const jobgate::JobOutcome outcome = run(job, {{QStringLiteral("LC_ALL"), QStringLiteral("C")}});
    EXPECT_EQ(outcome.status, 0);
    const QStringList figures =
        QDir(tree.path()).entryList({QStringLiteral("figure*")}, QDir::Files, QDir::Name);
    // PostScript output takes EPS figures, so an EPS is expected for both; the bitmap also leaves
    // its PNG beside figure1.eps.
    EXPECT_TRUE(figures.contains(QStringLiteral("figure0.eps")))
        << figures.join(u' ').toStdString();
    EXPECT_TRUE(figures.contains(QStringLiteral("figure1.eps")))
        << figures.join(u' ').toStdString();
    EXPECT_TRUE(figures.contains(QStringLiteral("figure1.png")))
        << figures.join(u' ').toStdString();
    EXPECT_TRUE(readFile(tree.file(QStringLiteral("output.ps"))).startsWith("%!PS"))
        << outcome.transcript.right(3000).toStdString();
    // makeindex writes this file from the entries TeX collected, so finding the word shows that
    // the whole chain ran.
    EXPECT_TRUE(readFile(tree.file(QStringLiteral("output.ind"))).contains("quill"));
    const QString log = QString::fromUtf8(readFile(tree.file(QStringLiteral("output.log"))));
    EXPECT_FALSE(log.startsWith(u'!') || log.contains(QStringLiteral("\n!")))
        << log.right(3000).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("not found"))) << log.right(3000).toStdString();
}
