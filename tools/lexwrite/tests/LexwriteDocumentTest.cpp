// Documents written by the real tool from the test's own database: the body between its head
// and tail, the bibliography in order of first citation, the figure files, the head's variants
// and the early ends.
#include "LexwriteSupport.h"

#include <document/model/Bibliography.h>
#include <document/model/Document.h>
#include <document/testing/ContentFixtures.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace lexwritetest;
using namespace documenttest;

class LexwriteDocument : public LiveDocuments
{
protected:
    // A saved content document of that many sections; its cited entries' keys in order.
    int saveContentDocument(int sections, QStringList *cited = nullptr, int *citations = nullptr)
    {
        Context context(model);
        documenttesting::GeneratedContent content;
        auto document = documenttesting::makeContentDocument(*context, sections, &content);
        context->saveChanges();
        if (citations)
            *citations = content.citations;
        if (cited)
            for (const auto &entry : content.entries) {
                const core::Id key = entry->primaryKey();
                if (auto text = core::cast<core::String>(key))
                    cited->append(text->string());
                else if (auto number = core::cast<core::Number>(key))
                    cited->append(QString::number(number->longLongValue()));
            }
        return keyOf(*document);
    }
    int saveFixtureDocument(int sections)
    {
        Context context(model);
        auto document = documenttesting::makeFixtureDocument(*context, sections);
        context->saveChanges();
        return keyOf(*document);
    }
    const QHash<QString, QString> cLocale{{QStringLiteral("LC_ALL"), QStringLiteral("C")}};
};

TEST_F(LexwriteDocument, TheBodyItsBibliographyAndItsFigures)
{
    QStringList cited;
    int citations = 0;
    const int key = saveContentDocument(6, &cited, &citations);
    Tree tree;
    const jobgate::JobOutcome outcome =
        run(lexwriteJob(
                QStringLiteral("Document"), key, tree.path(),
                {QStringLiteral("createTableOfContents"), QStringLiteral("createBibliography")}),
            cLocale);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.transcript.startsWith(QStringLiteral("GeneratingLaTeX")))
        << outcome.transcript.left(300).toStdString();
    for (const char *step : {"CreatingBibliography", "WritingFiles"})
        EXPECT_TRUE(outcome.transcript.contains(QLatin1String(step))) << step;
    const QString tex = tree.tex();
    // No abstract: the table of contents, then the text.
    EXPECT_TRUE(
        tex.startsWith(QStringLiteral("\\begin{document}\n\\tableofcontents\n\n\\section{")))
        << tex.left(300).toStdString();
    EXPECT_TRUE(tex.endsWith(
        QStringLiteral("\\bibliographystyle{plain}\n\\bibliography{output}\n\\end{document}\n\n")));
    EXPECT_TRUE(outcome.transcript.contains(tex)) << "the tree is shown in the log";
    // The cited entries, each once, in order of first citation (the generator's order).
    const QString bib = QString::fromUtf8(readFile(tree.file(QStringLiteral("output.bib"))));
    qsizetype at = -1;
    int found = 0;
    for (const QString &entry : std::as_const(cited)) {
        const qsizetype where = bib.indexOf(u'{' + entry + u',');
        if (where < 0)
            continue;
        EXPECT_GT(where, at) << entry.toStdString();
        at = where;
        ++found;
    }
    EXPECT_EQ(found, citations);
    EXPECT_EQ(bib.count(u'@'), citations);
    // Sections 2 and 5 hold a PDF figure: written as it is, no conversion under a PDF filter.
    for (const char *name : {"figure0.pdf", "figure1.pdf"})
        EXPECT_EQ(readFile(tree.file(QLatin1String(name))), documenttesting::contentFixturePdf())
            << name;
    EXPECT_TRUE(tex.contains(QStringLiteral("figure0.pdf")) ||
                tex.contains(QStringLiteral("figure0}")));
    EXPECT_FALSE(QFileInfo::exists(tree.file(QStringLiteral("figure2.pdf"))));
}

TEST_F(LexwriteDocument, HeadVariantsAndNothingCited)
{
    const int key = saveFixtureDocument(3);
    struct Case
    {
        const char *what;
        QStringList switches;
        QString package, options, preamble;
        QString head; // the text up to "\begin{document}\n", which the case's checks follow
    };
    const QStringList bibliography{QStringLiteral("createBibliography")};
    const Case cases[] = {
        {"standard package", bibliography, QStringLiteral("standard"), {}, {}, {}},
        {"natbib with options",
         bibliography,
         QStringLiteral("natbib"),
         QStringLiteral("numbers"),
         {},
         QStringLiteral("\\usepackage[numbers]{natbib}\n")},
        {"natbib without options",
         bibliography,
         QStringLiteral("natbib"),
         {},
         {},
         QStringLiteral("\\usepackage{natbib}\n")},
        {"package without the bibliography", {}, QStringLiteral("natbib"), {}, {}, {}},
        {"preamble and index",
         {QStringLiteral("makeIndex")},
         QStringLiteral("standard"),
         {},
         QStringLiteral("\\usepackage{amsmath}"),
         QStringLiteral("\\usepackage{amsmath}\n\\makeindex\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        auto job = lexwriteJob(QStringLiteral("Document"), key, tree.path(), c.switches);
        job->setObjectForKey(core::str(c.package), QStringLiteral("bibliographyPackage"));
        job->setObjectForKey(core::str(c.options), QStringLiteral("bibliographyOptions"));
        if (!c.preamble.isEmpty())
            job->setObjectForKey(core::str(c.preamble), QStringLiteral("preamble"));
        ASSERT_EQ(run(job, cLocale).status, 0);
        const QString tex = tree.tex();
        EXPECT_TRUE(tex.startsWith(c.head + QStringLiteral("\\begin{document}\n\\section{")))
            << tex.left(200).toStdString();
        // Nothing cited: no bibliography lines, an empty "output.bib".
        EXPECT_FALSE(tex.contains(QStringLiteral("\\bibliography")));
        EXPECT_TRUE(QFileInfo::exists(tree.file(QStringLiteral("output.bib"))));
        EXPECT_EQ(QFileInfo(tree.file(QStringLiteral("output.bib"))).size(), 0);
        EXPECT_EQ(tex.contains(QStringLiteral("\\printindex\n")),
                  c.switches.contains(QStringLiteral("makeIndex")));
    }
}

TEST_F(LexwriteDocument, TheTitlePageOfADocument)
{
    const int key = saveFixtureDocument(2);
    Tree tree;
    ASSERT_EQ(run(lexwriteJob(QStringLiteral("Document"), key, tree.path(),
                              {QStringLiteral("createTitlePage")}),
                  cLocale)
                  .status,
              0);
    const QRegularExpression head(
        QStringLiteral("^\\\\begin\\{document\\}\n\\\\title\\{Fixture "
                       "document\\}\n\\\\author\\{Ada Fixture[^}]*\\}\n"
                       "\\\\date\\{\\d\\d/\\d\\d/\\d\\d\\}\n\\\\maketitle\n\n\\\\section\\{"));
    EXPECT_TRUE(head.match(tree.tex()).hasMatch()) << tree.tex().left(300).toStdString();
}

TEST_F(LexwriteDocument, AnOutputPathThatCannotBeMadeEndsTheJob)
{
    const int key = saveFixtureDocument(1);
    QTemporaryDir root;
    const QString file = root.filePath(QStringLiteral("plain file"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString path = file + QStringLiteral("/tree");
    const jobgate::JobOutcome outcome = run(lexwriteJob(QStringLiteral("Document"), key, path));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.transcript.startsWith(QStringLiteral("FileCreationError")))
        << outcome.transcript.toStdString();
    EXPECT_TRUE(outcome.transcript.contains(path));
    EXPECT_FALSE(outcome.transcript.contains(QStringLiteral("GeneratingLaTeX")));
}
