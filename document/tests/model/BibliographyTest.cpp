// Bibliography entries: the entry-type table, labels and citation texts, the BibTeX text of an
// entry of each type against golden files, validation (on the real server: a refused save
// writes nothing), and the written bibliography run through bibtex and pdflatex.
#include <document/model/Bibliography.h>
#include <document/model/Reference.h>
#include <document/testing/BibliographyFixtures.h>
#include <document/testing/DocumentFixture.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Image.h>

#include <tests/support/SelfContainedTeX.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace documenttest;
using namespace tessaline;
using documenttesting::detached;

namespace {

// Checks bibliography entries at three levels. Most tests build an entry in memory from field and
// value pairs and compare its labels, citation texts, BibTeX text or validation result with
// literals or golden files. The live fixture then shows that a refused validation stops a real
// save before any INSERT. The last test feeds the BibTeX text of the fixture entries to the real
// TeX programs and reads their logs. The entry type is stored as an index into the type table,
// which decides the fields that are written and required.
const QString GoldenFolder = QStringLiteral(QUILLARY_SOURCE_DIR "/document/tests/data/bibtex/");

// A missing file gives a text that no entry produces, so the comparison fails and its message
// names the file.
QString golden(const QString &name)
{
    QFile file(GoldenFolder + name + QStringLiteral(".expected"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("<missing golden file %1>").arg(name);
}

// Fields that are not listed stay unset, which differs from setting them to an empty string. The
// default input type 0 is "article".
Ref<Bibliography> entry(long long key, const std::vector<std::pair<QString, QString>> &values,
                        int inputType = 0)
{
    auto made = detached<Bibliography>(QStringLiteral("Bibliography"), key);
    made->takeValueForKey(core::Number::withInt(inputType), QStringLiteral("inputType"));
    for (const auto &[field, value] : values)
        made->takeValueForKey(core::str(value), field);
    return made;
}

// Keeps a null array apart from an empty one: null gives "(nil)", no elements give an empty
// string.
QString join(const Ref<core::Array> &array)
{
    return array ? array->componentsJoinedByString(QStringLiteral(" ")) : QStringLiteral("(nil)");
}

} // namespace

TEST(Bibliography, TheEntryTypeTable)
{
    EXPECT_EQ(Bibliography::numberOfInputTypes(), 13);
    EXPECT_EQ(join(Bibliography::inputTypes()),
              QStringLiteral("article book booklet inbook incollection inproceedings manual "
                             "masterthesis misc phdthesis proceedings techreport unpublished"));
    EXPECT_EQ(Bibliography::fields()->count(), 21);
    const struct
    {
        qsizetype index;
        const char *denotation; // null: none
    } indexes[] = {
        {0, "article"}, {7, "masterthesis"}, {12, "unpublished"}, {13, nullptr}, {-1, nullptr}};
    // Each index inside the table is looked up in both directions. 13 is one past the last type
    // and -1 is one before the first; both must give null.
    for (const auto &c : indexes) {
        const auto denotation = Bibliography::inputTypeAtIndex(c.index);
        EXPECT_EQ(denotation ? denotation->string() : QString(),
                  c.denotation ? QString::fromLatin1(c.denotation) : QString());
        if (c.denotation) {
            EXPECT_EQ(Bibliography::indexForInputType(QString::fromLatin1(c.denotation)), c.index);
        }
    }
    // The table spells this type "masterthesis", so the usual BibTeX spelling is unknown to it and
    // gives -1.
    EXPECT_EQ(Bibliography::indexForInputType(QStringLiteral("mastersthesis")), -1);
    EXPECT_EQ(join(Bibliography::mandatoryFieldsForInputType(QStringLiteral("incollection"))),
              QStringLiteral("author publisher year"));
    EXPECT_EQ(join(Bibliography::optionalFieldsForInputType(QStringLiteral("unpublished"))),
              QStringLiteral("month year"));
    // "misc" is a known type without mandatory fields and gives an empty array; the unknown
    // "thesis" on the next line gives null.
    EXPECT_EQ(join(Bibliography::mandatoryFieldsForInputType(QStringLiteral("misc"))), QString());
    EXPECT_FALSE(Bibliography::mandatoryFieldsForInputType(QStringLiteral("thesis")));
    EXPECT_TRUE(Bibliography::smallImage());
}

TEST(Bibliography, LabelsAndShortTexts)
{
    const struct
    {
        // A null input leaves the field unset, while the "" given as a year is stored. Both lead
        // to the year label "XXXX".
        const char *author, *title, *year;
        // A null here means that the method returns null; authorLabel and lastname return plain
        // strings and give "" instead. A name with a comma keeps all that stands before it, so
        // "van Dyke, Jan" gives "van Dyke" and, without the space, the label "vanDyke". A name
        // without a comma gives its last word, "Beethoven". A title of 32 characters stays whole;
        // one of 33 is cut to its first 32 plus "...", but the description still shows it in full.
        const char *abbreviatedAuthors, *authorLabel, *lastname, *abbreviatedTitle, *yearLabel,
            *description;
    } cases[] = {
        {"Knuth, Donald E. and Leslie Lamport", "TeX", "1984", "Knuth / Lamport",
         "Knuth and Lamport", "Knuth", "TeX", "1984", "Knuth / Lamport, TeX"},
        {"Aristotle", nullptr, nullptr, "Aristotle", "Aristotle", "Aristotle", nullptr, "XXXX",
         "Aristotle"},
        // Titles of 32 and of 33 characters.
        {"Ludwig van Beethoven and Bach, J. S.", "Sonatas and partitas for violin.", "",
         "Beethoven / Bach", "Beethoven and Bach", "Beethoven", "Sonatas and partitas for violin.",
         "XXXX", "Beethoven / Bach, Sonatas and partitas for violin."},
        {"van Dyke, Jan", "Sonatas and partitas for violins.", "2001", "van Dyke", "vanDyke",
         "van Dyke", "Sonatas and partitas for violins...", "2001",
         "van Dyke, Sonatas and partitas for violins."},
        {nullptr, "Alone", nullptr, nullptr, "", "", "Alone", "XXXX", "Alone"},
    };
    for (const auto &c : cases) {
        std::vector<std::pair<QString, QString>> values;
        for (const auto &[field, value] :
             {std::pair{"author", c.author}, {"title", c.title}, {"year", c.year}})
            if (value)
                values.emplace_back(QString::fromLatin1(field), QString::fromUtf8(value));
        const auto e = entry(1, values);
        // Null and empty results must stay distinguishable, so null is turned into a visible text,
        // here and for the expected values below.
        const auto text = [](const Ref<core::String> &s) {
            return s ? s->string() : QStringLiteral("(nil)");
        };
        const auto expected = [](const char *s) {
            return s ? QString::fromUtf8(s) : QStringLiteral("(nil)");
        };
        // Google Test prints a null char pointer as "(null)", so the rows without author, title or
        // year can be streamed as they are.
        EXPECT_EQ(text(e->abbreviatedAuthors()), expected(c.abbreviatedAuthors)) << c.author;
        EXPECT_EQ(e->authorLabel(), expected(c.authorLabel)) << c.author;
        EXPECT_EQ(e->lastname(), expected(c.lastname)) << c.author;
        EXPECT_EQ(text(e->abbreviatedTitle()), expected(c.abbreviatedTitle)) << c.title;
        EXPECT_EQ(e->yearLabel(), expected(c.yearLabel)) << c.year;
        EXPECT_EQ(e->tableViewDescription(), expected(c.description)) << c.author;
    }
}

TEST(Bibliography, CitationTexts)
{
    const auto e = entry(42, {{"author", "Knuth, Donald E. and Leslie Lamport"}, {"year", "1984"}});
    // Without "&" the form decides: 0 puts only the year and the note in brackets, 1 puts the
    // authors inside as well. With "&" the note is split into a text before the authors and one
    // after the year, and both forms give the fully bracketed text. "see&p. 3" thus becomes "[see
    // Knuth and Lamport 1984, p. 3]", and a lone "&" only forces the brackets. The note "MARK" is
    // not shown and reads like no note.
    const struct
    {
        const char *note; // null: none
        unsigned form;
        const char *text;
    } cases[] = {
        {nullptr, 0, "Knuth and Lamport [1984]"},
        {nullptr, 1, "[Knuth and Lamport 1984]"},
        {"MARK", 0, "Knuth and Lamport [1984]"},
        {"p. 3", 0, "Knuth and Lamport [1984, p. 3]"},
        {"p. 3", 1, "[Knuth and Lamport 1984, p. 3]"},
        {"see&p. 3", 0, "[see Knuth and Lamport 1984, p. 3]"},
        {"see&p. 3", 1, "[see Knuth and Lamport 1984, p. 3]"},
        {"see&", 0, "[see Knuth and Lamport 1984]"},
        {"&p. 3", 1, "[Knuth and Lamport 1984, p. 3]"},
        {"&", 0, "[Knuth and Lamport 1984]"},
    };
    for (const auto &c : cases) {
        auto link = detached<Reference>(QStringLiteral("Reference"), 7);
        // Without a note the key "string" is left unset, so the first two rows cover a link that
        // holds null.
        if (c.note)
            link->takeValueForKey(core::str(QString::fromUtf8(c.note)), QStringLiteral("string"));
        link->setForm(c.form);
        EXPECT_EQ(e->linkRepresentationWithLink(link.get()), QString::fromUtf8(c.text))
            << c.note << " " << c.form;
        // Only the characters are compared here, not the attributes.
        EXPECT_EQ(e->attributedLinkRepresentationWithLink(link.get())->string(),
                  QString::fromUtf8(c.text));
    }
}

TEST(Bibliography, TheBibTeXTextOfAnEntryOfEachType)
{
    for (const auto &fixture : documenttesting::bibliographyFixtureEntries()) {
        const auto e = documenttesting::detachedBibliographyEntry(fixture);
        // The golden file is found by the type's name in the table, so type 0 is compared with
        // article.expected. Renaming a type means renaming its file.
        const QString type = Bibliography::inputTypeAtIndex(fixture.inputType)->string();
        EXPECT_EQ(e->latexRepresentation(), golden(type)) << type.toStdString();
        // validateForSave returns the exception instead of throwing it; null means that the entry
        // may be saved.
        EXPECT_FALSE(e->validateForSave()) << type.toStdString();
    }
    // Without values: the head and the closing brace.
    EXPECT_EQ(entry(5, {})->latexRepresentation(), QStringLiteral("@article{5\n}\n"));
    // A stored type outside the table is "misc", for the text and for validation alike.
    for (int type : {13, -1, 1000}) {
        // The journal is set on purpose: "misc" does not list that field, so it must not appear in
        // the text. The comma after the key is there because a field follows, unlike in the empty
        // entry above.
        const auto e = entry(6, {{"title", "Odd"}, {"journal", "J"}}, type);
        EXPECT_EQ(e->latexRepresentation(), QStringLiteral("@misc{6,\n  title = {Odd}\n}\n"));
        EXPECT_FALSE(e->validateForSave()) << type;
    }
}

TEST(Bibliography, AMissingMandatoryFieldRefusesTheSave)
{
    // "misc" has no mandatory field.
    EXPECT_FALSE(entry(1, {}, 8)->validateForSave());
    // The journal is present but empty, and that counts as missing. It is the only gap, so the
    // refusal below can come from nothing else.
    const auto article = entry(2, {{"author", "Knuth, Donald E."},
                                   {"title", "The Errors of TeX"},
                                   {"journal", ""},
                                   {"year", "1989"}});
    const auto refusal = article->validateForSave();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->name(), QStringLiteral("NSInternalInconsistencyException"));
    // The message lists all mandatory fields of the type, not just the missing one, and describes
    // the entry by type, title and last name.
    EXPECT_EQ(
        refusal->reason(),
        QStringLiteral("An entry of this kind needs the fields (author, title, journal, "
                       "year). Fill them in for the article \"The Errors of TeX\" by Knuth."));
    EXPECT_FALSE(refusal->userInfo());
}

// On the real server: an article without journal is refused before any row is written.
class Bibliographies : public LiveDocuments
{
};

TEST_F(Bibliographies, ASaveWithoutAMandatoryFieldWritesNothing)
{
    Context context(model);
    auto article = insert<Bibliography>(*context, QStringLiteral("Bibliography"));
    article->takeValueForKey(core::Number::withInt(0), QStringLiteral("inputType"));
    // The journal is the one mandatory field of an article left out here.
    for (const auto &[field, value] : {std::pair{"author", "Knuth, Donald E."},
                                       {"title", "The Errors of TeX"},
                                       {"year", "1989"}})
        article->takeValueForKey(core::str(QString::fromLatin1(value)), QString::fromLatin1(field));
    StatementLog statements;
    statements.mark();
    try {
        context->saveChanges();
        // Reached only if nothing was thrown. The failure is recorded and the test goes on, so the
        // INSERT count is still checked.
        ADD_FAILURE() << "the save went through";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.name(), QStringLiteral("NSInternalInconsistencyException"));
        EXPECT_EQ(e.reason(),
                  QStringLiteral("An entry of this kind needs the fields (author, title, journal, "
                                 "year). Fill them in for the article \"The Errors of TeX\" by "
                                 "Knuth."));
    }
    EXPECT_EQ(statements.count(QStringLiteral("INSERT")), 0);
    // With its journal it is saved.
    article->takeValueForKey(core::str(QStringLiteral("TUGboat")), QStringLiteral("journal"));
    statements.mark();
    // The same context and object are used again: the refused save has left the new entry pending,
    // so adding the missing field is enough for it to go through.
    EXPECT_NO_THROW(context->saveChanges());
    EXPECT_GE(statements.count(QStringLiteral("INSERT")), 1);
}

namespace {

// An unreadable file gives an empty text, so a missing main.bbl shows up below as zero entries.
QString contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The 13 entries written as "output.bib" and a document citing each of them, through pdflatex,
// bibtex and pdflatex twice, with the plain style and with natbib's plainnat. bibtex warns only
// where the table makes it: the entry type "masterthesis" that no style defines, and the
// "incollection" entry, whose row lists neither title nor booktitle.
TEST(Bibliography, BibTeXAndLaTeXTakeTheWrittenBibliography)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdflatex")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("bibtex")).isEmpty())
        GTEST_SKIP() << "pdflatex or bibtex is not installed";
    QString bib;
    QStringList keys;
    for (const auto &fixture : documenttesting::bibliographyFixtureEntries()) {
        // latexRepresentation ends each entry with a newline, so the texts can simply be joined
        // into one valid file.
        bib += documenttesting::detachedBibliographyEntry(fixture)->latexRepresentation();
        // The entry's key is also its BibTeX key, so these strings serve both for the \cite
        // commands and for finding the entries in the output.
        keys << QString::number(fixture.key);
    }
    // plainnat relies on commands from the natbib package, hence the extra preamble line; plain
    // works without any.
    const struct
    {
        const char *style, *preamble;
    } styles[] = {{"plain", ""}, {"plainnat", "\\usepackage{natbib}\n"}};
    for (const auto &style : styles) {
        SCOPED_TRACE(style.style);
        // Each style gets a new directory, so no .aux or .bbl file of the first round can
        // influence the second.
        QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/bibtex-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        QString tex = QStringLiteral("\\documentclass{article}\n") +
                      QString::fromLatin1(style.preamble) + QStringLiteral("\\begin{document}\n");
        // bibtex only writes entries that are cited, so each key needs its own \cite to reach
        // main.bbl.
        for (const QString &key : keys)
            tex += QStringLiteral("Entry \\cite{%1}.\n").arg(key);
        tex += QStringLiteral("\\bibliographystyle{%1}\n\\bibliography{output}\n\\end{document}\n")
                   .arg(QString::fromLatin1(style.style));
        for (const auto &[name, text] : {std::pair{QStringLiteral("output.bib"), bib},
                                         std::pair{QStringLiteral("main.tex"), tex}}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        }
        // nonstopmode keeps pdflatex from waiting for input at an error, and -no-shell-escape
        // keeps the document from running commands.
        const QStringList latex = {QStringLiteral("-no-shell-escape"),
                                   QStringLiteral("-interaction=nonstopmode"),
                                   QStringLiteral("main.tex")};
        // The order matters. This run writes the citations to main.aux, bibtex turns them into
        // main.bbl, the second run reads that file, and the third resolves the citations from the
        // labels the second has stored. The citations are still unresolved here, but that is a
        // warning and the exit code stays 0.
        EXPECT_EQ(runSelfContainedTeX(QStringLiteral("pdflatex"), latex, dir.path()), 0);
        const int bibtex =
            runSelfContainedTeX(QStringLiteral("bibtex"), {QStringLiteral("main")}, dir.path());
        // bibtex reports errors with 2 and above. Warnings are expected here, so both 0 and 1 are
        // accepted.
        EXPECT_TRUE(bibtex >= 0 && bibtex < 2) << bibtex;
        EXPECT_EQ(runSelfContainedTeX(QStringLiteral("pdflatex"), latex, dir.path()), 0);
        EXPECT_EQ(runSelfContainedTeX(QStringLiteral("pdflatex"), latex, dir.path()), 0);

        const QString blg = contentsOf(dir.filePath(QStringLiteral("main.blg")));
        QStringList warnings;
        for (const QString &line : blg.split(u'\n'))
            if (line.startsWith(QStringLiteral("Warning--")))
                warnings << line;
        // bibtex names an entry in two ways, as a quoted key ("108") or at the end of the line ("
        // in 105"). The quotes and the leading space keep a key from matching inside a longer
        // number.
        const auto names = [](const QString &line, const char *key) {
            return line.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(key))) ||
                   line.endsWith(QStringLiteral(" in %1").arg(QString::fromLatin1(key)));
        };
        // 108 is the "masterthesis" entry and 105 the "incollection" one; a warning about another
        // entry is a failure.
        for (const QString &line : warnings)
            EXPECT_TRUE(names(line, "108") || names(line, "105")) << line.toStdString();
        EXPECT_TRUE(warnings.filter(QStringLiteral("isn't style-file defined")).size() == 1)
            << blg.toStdString();
        // Exactly two lines: one for the empty title and one for the empty booktitle.
        EXPECT_EQ(
            warnings.filter(QRegularExpression(QStringLiteral("empty (booktitle|title) in 105$")))
                .size(),
            2)
            << blg.toStdString();

        const QString bbl = contentsOf(dir.filePath(QStringLiteral("main.bbl")));
        EXPECT_EQ(bbl.count(QStringLiteral("\\bibitem")), keys.size()) << bbl.toStdString();
        // The bracketed part is optional because plain writes \bibitem{105}, while plainnat puts a
        // label in brackets before the key, possibly with a line break between them.
        for (const QString &key : keys)
            EXPECT_TRUE(bbl.contains(QRegularExpression(
                QStringLiteral("\\\\bibitem(\\[[^\\]]*\\]\\s*)?\\{%1\\}").arg(key))))
                << key.toStdString();

        // Each pdflatex run overwrites main.log, so this is the log of the third run, in which no
        // citation may be unresolved any more.
        const QString log = contentsOf(dir.filePath(QStringLiteral("main.log")));
        EXPECT_FALSE(log.contains(QStringLiteral("undefined"))) << log.toStdString();
        // TeX starts its error messages with "! " at the beginning of a line; the multiline option
        // lets ^ match at each line and not just at the start of the log.
        EXPECT_FALSE(log.contains(
            QRegularExpression(QStringLiteral("^! "), QRegularExpression::MultilineOption)))
            << log.toStdString();
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("main.pdf"))));
    }
}
