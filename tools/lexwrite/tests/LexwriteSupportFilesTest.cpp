// The files beside "output.tex": a document class's support files land flat in the tree, a
// required style named by a full path lands under its own name, and the early ends of the job.
#include "LexwriteSupport.h"

#include <document/model/Document.h>

#include <platform/core/values/Array.h>

#include <QDir>
#include <QFileInfo>

using namespace lexwritetest;
using namespace documenttest;

// Stores a fixture document before each test, then runs the Lexwrite job with a document class
// whose folder the test has filled itself. SetUp saves the document and keeps just its key, which
// job() puts into the job together with a documentClasses setting that points at that folder. Each
// test reads back the output tree or the transcript: one follows files that arrive, the other
// follows jobs that stop early and still exit with status 0.
class LexwriteSupportFiles : public LiveDocuments
{
protected:
    void SetUp() override
    {
        LiveDocuments::SetUp();
        Context context(model);
        auto document = documenttesting::makeFixtureDocument(*context, 2);
        context->saveChanges();
        // Kept as a plain number because the context and the document object go out of scope with
        // this method.
        key = keyOf(*document);
    }
    // The job with a document class "Test" whose folder is `classFolder`.
    core::Ref<core::MutableDictionary> job(const Tree &tree, const QString &classFolder)
    {
        auto j = lexwriteJob(QStringLiteral("Document"), key, tree.path());
        j->setObjectForKey(core::str(QStringLiteral("Test")), QStringLiteral("documentClass"));
        // applyOverrides merges userDefaults one level deep, so a job that has its settings
        // already keeps the others, while its documentClasses list is replaced as a whole and then
        // holds Test alone.
        jobgate::applyOverrides(
            *j, *core::Dictionary::with(
                    {{QStringLiteral("userDefaults"),
                      core::Id(core::Dictionary::with(
                          {{QStringLiteral("documentClasses"),
                            core::Id(core::Array::with({core::Id(core::Dictionary::with(
                                {{QStringLiteral("name"), core::str(QStringLiteral("Test"))},
                                 {QStringLiteral("path"), core::str(classFolder)}}))}))}}))}}));
        return j;
    }

    int key = 0;
    // Holds the class folders, apart from the output tree, so a file found in the tree was put
    // there by the job.
    QTemporaryDir folder;
};

TEST_F(LexwriteSupportFiles, ClassFilesLandFlatAndARegisteredStyleUnderItsName)
{
    const QString classFolder = folder.filePath(QStringLiteral("class"));
    writeFile(classFolder + QStringLiteral("/journal.cls"), "% class\n");
    writeFile(classFolder + QStringLiteral("/fonts/deep/logo.sty"), "% logo\n");
    Tree tree;
    auto j = job(tree, classFolder);
    // The styles folder is never created here, so the text of registered.bst can come from the
    // dictionary value alone and not from the disk.
    j->setObjectForKey(
        core::Id(core::Dictionary::with(
            {{folder.filePath(QStringLiteral("styles/registered.bst")),
              core::str(QStringLiteral("% style\n"))},
             {QStringLiteral("plainpkg.sty"), core::str(QStringLiteral("% package\n"))},
             {QStringLiteral(".."), core::str(QStringLiteral("% nothing\n"))}})),
        QStringLiteral("requiredBibFiles"));
    ASSERT_EQ(run(j).status, 0);
    EXPECT_EQ(readFile(tree.file(QStringLiteral("journal.cls"))), "% class\n");
    EXPECT_EQ(readFile(tree.file(QStringLiteral("logo.sty"))), "% logo\n");
    // The subfolder is expected in the tree too, although logo.sty from fonts/deep lands at the
    // top.
    EXPECT_TRUE(QFileInfo(tree.file(QStringLiteral("fonts"))).isDir());
    EXPECT_EQ(readFile(tree.file(QStringLiteral("registered.bst"))), "% style\n");
    EXPECT_EQ(readFile(tree.file(QStringLiteral("plainpkg.sty"))), "% package\n");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("nothing"))));
}

TEST_F(LexwriteSupportFiles, AFailedCopyOrAnUnwritableBibliographyEndsTheJob)
{
    // One name at two levels: the second copy fails, its error is shown and nothing follows.
    const QString twice = folder.filePath(QStringLiteral("twice"));
    writeFile(twice + QStringLiteral("/a/same.sty"), "% a\n");
    writeFile(twice + QStringLiteral("/same.sty"), "% top\n");
    {
        Tree tree;
        const jobgate::JobOutcome outcome = run(job(tree, twice));
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.transcript.contains(QStringLiteral("same.sty")))
            << outcome.transcript.right(400).toStdString();
        // The bibliography is missing because the job ended at the failed copy.
        EXPECT_FALSE(QFileInfo::exists(tree.file(QStringLiteral("output.bib"))));
    }
    // A folder named "output.bib" in the class: "FileSaveError" with that path.
    const QString blocking = folder.filePath(QStringLiteral("blocking"));
    // Folders of the class are made in the tree, as the first test expects of fonts, so this one
    // takes the name that the bibliography file needs.
    writeFile(blocking + QStringLiteral("/output.bib/inside.txt"), "x\n");
    {
        Tree tree;
        const jobgate::JobOutcome outcome = run(job(tree, blocking));
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.transcript.contains(QStringLiteral("FileSaveError ") +
                                                tree.file(QStringLiteral("output.bib"))))
            << outcome.transcript.right(400).toStdString();
    }
}
