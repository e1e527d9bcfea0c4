// Documents written by the real tool from the test's own database: the body between its head
// and tail, the bibliography in order of first citation, the figure files, the head's variants
// and the early ends.
#include "LexwriteSupport.h"

#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Theorem.h>
#include <document/testing/ContentFixtures.h>

#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <platform/core/values/Array.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>

#include <map>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace lexwritetest;
using namespace documenttest;

// Saves documents to the test database, runs the real Lexwrite tool on them and checks the LaTeX
// tree, the transcript and the stored rows. A test first saves in a context of its own and keeps
// just the document's integer key, so that context is gone before the tool starts. The key then
// goes through lexwriteJob and run, and a Tree reads the output back. Changes must be saved before
// a key is read or a job is run, because the database is what the test and the tool share.
class LexwriteDocument : public LiveDocuments
{
protected:
    // A saved content document of that many sections; its cited entries' keys in order.
    int saveContentDocument(int sections, QStringList *cited = nullptr, int *citations = nullptr)
    {
        Context context(model);
        documenttesting::GeneratedContent content;
        // The generator fills `content` as it builds the document: the entries in order of first
        // citation and the number of citations, which the caller later holds against the written
        // bibliography.
        auto document = documenttesting::makeContentDocument(*context, sections, &content);
        context->saveChanges();
        if (citations)
            *citations = content.citations;
        if (cited)
            for (const auto &entry : content.entries) {
                // A primary key is text or a number, depending on the entry. Both become the text
                // that is searched for in "output.bib"; a key of any other kind is left out of the
                // list.
                const core::Id key = entry->primaryKey();
                if (auto text = core::cast<core::String>(key))
                    cited->append(text->string());
                else if (auto number = core::cast<core::Number>(key))
                    cited->append(QString::number(number->longLongValue()));
            }
        // keyOf dereferences the key as a number, so it may be called only on a saved object whose
        // primary key is numeric.
        return keyOf(*document);
    }
    int saveFixtureDocument(int sections)
    {
        Context context(model);
        auto document = documenttesting::makeFixtureDocument(*context, sections);
        context->saveChanges();
        return keyOf(*document);
    }
    // The first section of a saved fixture document of one section, its body set to `text`
    // with every "%" name replaced by the key of a new property of that entity.
    int saveDocumentWithText(QString text, const std::map<QString, QString> &properties = {})
    {
        Context context(model);
        auto document = documenttesting::makeFixtureDocument(*context, 1);
        auto section =
            core::cast<tessaline::Section>(document->sortedSubsections()->objectAtIndex(0));
        auto body = section->body();
        // The map runs in name order and replaces one name per pass, so no name may be the
        // beginning of another: with A and AB, the pass for "%A" would also change the first part
        // of "%AB".
        for (const auto &[name, entity] : properties) {
            auto property = insert<keelstone::FBObject>(*context, entity);
            body->addObjectToBothSidesOfRelationshipWithKey(property, QStringLiteral("properties"));
            // Saved inside the loop because the next line needs the property's primary key. A key
            // of 41 for A turns "propertyId=%A" into "propertyId=41".
            context->saveChanges();
            text.replace(u'%' + name, core::textOf(property->primaryKey()));
        }
        // The body gets its text last, when the keys are in it, and a second save stores it. With
        // no properties the text is stored exactly as given.
        body->setString(text);
        context->saveChanges();
        return keyOf(*document);
    }
    // The number of rows of every table of the model.
    std::map<QString, qsizetype> rowsPerTable()
    {
        std::map<QString, qsizetype> rows;
        // Without a connection the map stays empty, which callers must tell apart from a real
        // count; the formula test asserts that it is not empty.
        auto connection = livetest::connectAs();
        if (!connection)
            return rows;
        for (const auto &entity : model->entities()) {
            const QString table = entity->externalName();
            // Several entities can share one table, which is then counted once. Entities without a
            // table name have nothing to count.
            if (table.isEmpty() || rows.count(table))
                continue;
            auto found = livetest::rowsOf(*connection,
                                          QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
            // A query that fails is recorded as -1, so it can't be taken for an empty table.
            rows[table] = found ? core::textOf(livetest::cell(found, 0, 0)).toLongLong() : -1;
        }
        return rows;
    }

    // LC_ALL outranks the other locale variables, so a job run with this does not depend on the
    // machine's language. The title page test needs it for the form of its date.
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
    // A status of 0 alone proves little, since a job that cannot make its folder also ends with 0.
    // The transcript and the files have to be checked as well.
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
    // The style is the job's "plain", and "output" is "output.bib" without its ending, as BibTeX
    // expects it.
    EXPECT_TRUE(tex.endsWith(
        QStringLiteral("\\bibliographystyle{plain}\n\\bibliography{output}\n\\end{document}\n\n")));
    EXPECT_TRUE(outcome.transcript.contains(tex)) << "the tree is shown in the log";
    // The cited entries, each once, in order of first citation (the generator's order).
    const QString bib = QString::fromUtf8(readFile(tree.file(QStringLiteral("output.bib"))));
    // Starts below every valid position, so an entry found at any offset passes the first
    // comparison.
    qsizetype at = -1;
    int found = 0;
    for (const QString &entry : std::as_const(cited)) {
        // An entry opens with its type, a brace, the key and a comma. Searching for the key with
        // both signs around it keeps "12" from matching inside "112" or "123".
        const qsizetype where = bib.indexOf(u'{' + entry + u',');
        // An entry that is not in the file is passed over here; the count behind the loop catches
        // one that should have been there.
        if (where < 0)
            continue;
        EXPECT_GT(where, at) << entry.toStdString();
        at = where;
        ++found;
    }
    // Together these two counts close the gaps: the first shows that no cited entry is missing,
    // the second that none is written twice and nothing else was added.
    EXPECT_EQ(found, citations);
    EXPECT_EQ(bib.count(u'@'), citations);
    // Sections 2 and 5 hold a PDF figure: written as it is, no conversion under a PDF filter.
    for (const char *name : {"figure0.pdf", "figure1.pdf"})
        EXPECT_EQ(readFile(tree.file(QLatin1String(name))), documenttesting::contentFixturePdf())
            << name;
    // LaTeX accepts a picture's name with or without its ending, so either form of the include
    // passes.
    EXPECT_TRUE(tex.contains(QStringLiteral("figure0.pdf")) ||
                tex.contains(QStringLiteral("figure0}")));
    // Two figures take the numbers 0 and 1, so a file numbered 2 would mean that one was counted
    // twice.
    EXPECT_FALSE(QFileInfo::exists(tree.file(QStringLiteral("figure2.pdf"))));
}

TEST_F(LexwriteDocument, HeadVariantsAndNothingCited)
{
    // One saved document serves all the cases. It cites nothing, and each case writes into a tree
    // of its own, so no file of an earlier case can satisfy a later one.
    const int key = saveFixtureDocument(3);
    struct Case
    {
        const char *what;
        QStringList switches;
        QString package, options, preamble;
        QString head; // the text up to "\begin{document}\n", which the case's checks follow
    };
    const QStringList bibliography{QStringLiteral("createBibliography")};
    // An empty head means that the text must open with "\begin{document}" itself. That holds for
    // the standard package, which needs no line, and for natbib while the bibliography switch is
    // off. In the last case the preamble comes before "\makeindex".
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
        // Replaces the "standard" package and the empty options that lexwriteJob has put in.
        job->setObjectForKey(core::str(c.package), QStringLiteral("bibliographyPackage"));
        job->setObjectForKey(core::str(c.options), QStringLiteral("bibliographyOptions"));
        // lexwriteJob sets no preamble, so for an empty one the key is absent from the job rather
        // than holding an empty string.
        if (!c.preamble.isEmpty())
            job->setObjectForKey(core::str(c.preamble), QStringLiteral("preamble"));
        ASSERT_EQ(run(job, cLocale).status, 0);
        const QString tex = tree.tex();
        EXPECT_TRUE(tex.startsWith(c.head + QStringLiteral("\\begin{document}\n\\section{")))
            << tex.left(200).toStdString();
        // Nothing cited: no bibliography lines, an empty "output.bib".
        EXPECT_FALSE(tex.contains(QStringLiteral("\\bibliography")));
        // Existence is checked on its own because QFileInfo gives a size of 0 for a missing file
        // too. The file is expected even in the cases without the bibliography switch.
        EXPECT_TRUE(QFileInfo::exists(tree.file(QStringLiteral("output.bib"))));
        EXPECT_EQ(QFileInfo(tree.file(QStringLiteral("output.bib"))).size(), 0);
        // Compares two truth values, so the index line must be there with the switch and must be
        // absent without it.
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
    // The pattern is anchored at the start of the text, so nothing may precede the title page.
    // More text may follow the first author inside the braces, and the date must be three pairs of
    // digits, such as 03/09/24, as the C locale gives it.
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
    // A plain file stands where a parent folder would be needed. Unlike missing permissions, this
    // stops the creation of the folder for any user, the superuser included.
    const QString file = root.filePath(QStringLiteral("plain file"));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(file).open(QIODevice::WriteOnly);
    const QString path = file + QStringLiteral("/tree");
    const jobgate::JobOutcome outcome = run(lexwriteJob(QStringLiteral("Document"), key, path));
    // The failure shows in the transcript, not in the exit status. run() gives the message the
    // form "FileCreationError %@", and the path is looked for in its place.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.transcript.startsWith(QStringLiteral("FileCreationError")))
        << outcome.transcript.toStdString();
    EXPECT_TRUE(outcome.transcript.contains(path));
    EXPECT_FALSE(outcome.transcript.contains(QStringLiteral("GeneratingLaTeX")));
}

TEST_F(LexwriteDocument, ALinkedDocumentFollowsWithItsAbstract)
{
    int key = 0;
    {
        Context context(model);
        auto other = documenttesting::makeFixtureDocument(*context, 2);
        auto otherAbstract =
            core::cast<tessaline::Body>(other->valueForKey(QStringLiteral("abstract")));
        ASSERT_TRUE(otherAbstract);
        otherAbstract->setString(QStringLiteral("What the other one says."));
        // The link goes to the last section of the other document, not to the document itself, and
        // still the whole document must follow.
        auto target = documenttesting::sectionsInReadingOrder(*other).back();
        auto document = documenttesting::makeFixtureDocument(*context, 2);
        documenttesting::GeneratedContent content;
        ASSERT_TRUE(documenttesting::fillSectionContent(
            *context, *documenttesting::sectionsInReadingOrder(*document).back(), 0, target.get(),
            {}, content));
        // Both documents live in one context, so this one save stores them and the link between
        // them. The job is then given the first one's key alone and can reach the second just
        // through the link.
        context->saveChanges();
        key = keyOf(*document);
    }
    Tree tree;
    ASSERT_EQ(run(lexwriteJob(QStringLiteral("Document"), key, tree.path(),
                              {QStringLiteral("createTableOfContents")}))
                  .status,
              0);
    const QString tex = tree.tex();
    EXPECT_TRUE(
        tex.startsWith(QStringLiteral("\\begin{document}\n\\tableofcontents\n\n\\section{")))
        << tex.left(200).toStdString();
    EXPECT_EQ(tex.count(QStringLiteral("\\tableofcontents")), 1);
    // The other document once, behind the first one's text, its abstract first.
    const qsizetype abstract =
        tex.indexOf(QStringLiteral("\\begin{abstract}What the other one says.\\end{abstract}"));
    // indexOf gives -1 when the abstract is missing, and mid() below needs a real position, so the
    // test stops here in that case.
    ASSERT_GT(abstract, 0) << tex.toStdString();
    EXPECT_EQ(tex.count(QStringLiteral("\\begin{abstract}")), 1);
    // Both documents open with a section whose text is "The text of section 1.".
    EXPECT_EQ(tex.count(QStringLiteral("The text of section 1.")), 2);
    EXPECT_TRUE(tex.mid(abstract).startsWith(
        QStringLiteral("\\begin{abstract}What the other one says.\\end{abstract}\\section{")))
        << tex.mid(abstract).toStdString();
    EXPECT_TRUE(tex.mid(abstract).contains(QStringLiteral("The text of section 1.")));
    EXPECT_TRUE(tex.endsWith(QStringLiteral("\\end{document}\n\n")));
}

TEST_F(LexwriteDocument, TheoremEnvironmentsInOrderOfFirstUse)
{
    // The first word of each text names the kind: Lemma, Theorem, Lemma. They get the environments
    // 0, 1 and 0, so three theorems need two definitions, and "(Small)" becomes the optional
    // argument of the first.
    const int key = saveDocumentWithText(
        QStringLiteral("<theorem propertyId=%A>Lemma (Small) one holds</theorem>\n"
                       "<theorem propertyId=%B>Theorem two holds</theorem>\n"
                       "<theorem propertyId=%C>Lemma three holds</theorem>\n"),
        {{QStringLiteral("A"), QStringLiteral("Theorem")},
         {QStringLiteral("B"), QStringLiteral("Theorem")},
         {QStringLiteral("C"), QStringLiteral("Theorem")}});
    Tree tree;
    ASSERT_EQ(run(lexwriteJob(QStringLiteral("Document"), key, tree.path())).status, 0);
    const QString tex = tree.tex();
    EXPECT_TRUE(tex.startsWith(QStringLiteral("\\begin{document}\n"
                                              "\\newtheorem{theorem_0}{Lemma}[section]\n"
                                              "\\newtheorem{theorem_1}{Theorem}[section]\n"
                                              "\\section{")))
        << tex.left(300).toStdString();
    const qsizetype first = tex.indexOf(QStringLiteral("\\begin{theorem_0}[Small]"));
    const qsizetype second = tex.indexOf(QStringLiteral("\\begin{theorem_1}"));
    // The first and third theorem share an environment, so the third is searched from the end.
    // Were it missing, this would find the first again and the last comparison would fail.
    const qsizetype third = tex.lastIndexOf(QStringLiteral("\\begin{theorem_0}"));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
}

TEST_F(LexwriteDocument, AFormulaWhoseRowIsGoneIsStoredAnewByEachJob)
{
    // The body names a formula row that does not exist: waking it makes a new formula, which
    // the job's save stores. Its text is not changed, so the next job does the same.
    const QString text =
        QStringLiteral("Before <formula propertyId=987654321 isNumbered=0><apply><eq/><ci>a</ci>"
                       "<ci>b</ci></apply></formula> after.");
    const int key = saveDocumentWithText(text);
    // A formula's row lands in its own table and in the tables of properties.
    const QString properties = model->entityNamed(QStringLiteral("Property"))->externalName();
    const QStringList grown{model->entityNamed(QStringLiteral("Formula"))->externalName(),
                            properties, properties + QStringLiteral("_EXTRA")};
    // Counted after the document is saved, so that its own rows belong to the starting point.
    auto expected = rowsPerTable();
    ASSERT_FALSE(expected.empty());
    for (int job = 0; job < 2; ++job) {
        SCOPED_TRACE(job);
        Tree tree;
        ASSERT_EQ(run(lexwriteJob(QStringLiteral("Document"), key, tree.path())).status, 0);
        EXPECT_TRUE(tree.tex().contains(QStringLiteral(" after."))) << tree.tex().toStdString();
        // The expected counts carry over from job to job: each of the three tables must be one row
        // above the start after the first job and two after the second.
        for (const QString &table : grown)
            ++expected[table];
        // Whole maps are compared, so a row added to or lost from any other table fails as well.
        EXPECT_EQ(rowsPerTable(), expected);
    }
    // A new context reads what the jobs left in the database; the stored text must still name the
    // key 987654321.
    Context context(model);
    auto document =
        fetch<tessaline::Document>(*context, QStringLiteral("Document"), core::num(key));
    auto section = core::cast<tessaline::Section>(document->sortedSubsections()->objectAtIndex(0));
    EXPECT_EQ(section->body()->string(), text);
}
