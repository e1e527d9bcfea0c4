// quillary-document as a user runs it: fixtures made and outlined by two processes on the
// test's own launcher (they find it through the socket the test launcher names).
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Reference.h>
#include <document/model/Section.h>
#include <document/model/Theorem.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/carriers/FormulaCell.h>
#include <document/model/Figure.h>
#include <document/model/Wrapper.h>
#include <document/testing/BibliographyFixtures.h>
#include <document/testing/ContentFixtures.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/text/AttributedString.h>
#include <platform/ui/graphics/TestFontScope.h>
#include <document/testing/DocumentFixture.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

using namespace documenttest;
using documenttesting::bibliographyFixtureEntries;
using documenttesting::insertBibliographyEntry;

namespace {

// What one run of the program left behind. The status stays at -1 when the program did not start,
// crashed or ran out of time, which no expected exit code equals. The lines are those of standard
// output without empty ones, and the errors are kept for the failure messages.
struct Outcome
{
    int status = -1;
    QStringList lines;
    QString errors;
};

// Runs the program once and waits for it. The list must not be empty: its first entry is the
// command, and the connection arguments go between it and the rest, so {"outline", "12"} is run as
// outline, --password-file, the file, the database, the user, 12.
Outcome run(const QStringList &arguments)
{
    // Static, so the runs of this process share one folder, which is removed when the process
    // ends.
    static QTemporaryDir folder;
    const QString passwordFile = folder.filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    // The first run creates the file empty and later runs find it there. The program is given the
    // file's path, so it has to exist before the start.
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    QStringList args{arguments.first(), QStringLiteral("--password-file"), passwordFile,
                     livetest::DatabaseName, QStringLiteral("_SYSTEM")};
    args << arguments.mid(1);
    QProcess process;
    process.start(QStringLiteral(QUILLARY_BINARY_DIR "/bin/quillary-document"), args);
    Outcome result;
    // Waits up to five minutes. A program that could not be started also ends up here, and the
    // result then still has its initial status. One that is still running is killed when the
    // QProcess goes out of scope.
    if (!process.waitForFinished(300000))
        return result;
    // The exit code means something after a normal exit only, so a crash is reported as -1.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Because empty parts are dropped, an index into the lines counts the non-empty ones, and the
    // final line break adds no entry.
    result.lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The key a fixture printed ("Document 12").
QString keyOf(const Outcome &made, const QString &kind)
{
    // Takes the last line and returns what follows the first "Document ", so "Document 12" gives
    // "12". A line without the word gives an empty string, which the callers check for. last()
    // must not be called on an empty list, hence the test before it.
    return made.lines.isEmpty() ? QString() : made.lines.last().section(kind + u' ', 1);
}

// The outline's lines without the signature's dates.
QStringList withoutDates(QStringList lines)
{
    // Cuts from the blank before the date to the end of the line, so the time behind it goes too.
    // Lines without a date stay as they are, indentation included, which lets the outlines be
    // compared whole.
    static const QRegularExpression date(QStringLiteral(" \\d{4}-\\d\\d-\\d\\d .*$"));
    for (QString &line : lines)
        line.remove(date);
    return lines;
}

} // namespace

class Demo : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so without a database the tests
    // report that one cause and not a series of failed runs.
    void SetUp() override { ASSERT_TRUE(livetest::live().created); }
};

TEST_F(Demo, AFixtureDocumentAndItsOutline)
{
    // The first process writes the document and prints its key, the second reads it by that key.
    // What the outline shows has therefore gone through the database.
    const Outcome made = run({"fixture", "--document", "7"});
    ASSERT_EQ(made.status, 0) << made.errors.toStdString();
    const QString key = keyOf(made, QStringLiteral("Document"));
    ASSERT_FALSE(key.isEmpty()) << made.lines.join(u'\n').toStdString();

    const Outcome shown = run({"outline", key});
    ASSERT_EQ(shown.status, 0) << shown.errors.toStdString();
    // The number before a title is the section's position among its siblings, in steps of two and
    // starting again at 2 under each parent: sections 2 and 4 under section 1 have 2 and 4,
    // section 3 below section 2 has 2. The indentation grows by two blanks a level.
    EXPECT_EQ(
        withoutDates(shown.lines),
        (QStringList{"Document \"Fixture document\" (key " + key + ")", "  2 Section 1 [level 1]",
                     "    2 Section 2 [level 2]", "      2 Section 3 [level 3]",
                     "    4 Section 4 [level 2]", "      2 Section 5 [level 3]",
                     "  4 Section 6 [level 1]", "    2 Section 7 [level 2]", "Signature",
                     "  author: Ada Fixture, Quillary Test Press", "  modification: Ada Fixture"}));
}

TEST_F(Demo, AFixtureBookOfEveryKindAndItsOutline)
{
    // Five parts and seven sections. The sections are dealt out in turn, so after section 5 in the
    // fifth part, section 6 goes to the first and section 7 to the second.
    const Outcome made = run({"fixture", "--book", "5", "7"});
    ASSERT_EQ(made.status, 0) << made.errors.toStdString();
    const QString key = keyOf(made, QStringLiteral("Book"));
    ASSERT_FALSE(key.isEmpty());

    const Outcome shown = run({"outline", "--book", key});
    ASSERT_EQ(shown.status, 0) << shown.errors.toStdString();
    // Parts count in twos like sections, from 2 to 10, and the sections inside each part start at
    // 2 again. Each of the five parts has a different kind, from 0 to 4.
    EXPECT_EQ(
        withoutDates(shown.lines),
        (QStringList{"Book \"Fixture book\" (key " + key + ")", "2 Frontmatter [kind 1]",
                     "  2 Section 1 [level 1]", "  4 Section 6 [level 1]", "4 Chapter 2 [kind 3]",
                     "  2 Section 2 [level 1]", "  4 Section 7 [level 1]", "6 Chapter 3 [kind 0]",
                     "  2 Section 3 [level 1]", "8 Appendix [kind 4]", "  2 Section 4 [level 1]",
                     "10 Backmatter [kind 2]", "  2 Section 5 [level 1]", "Signature",
                     "  author: Ada Fixture, Quillary Test Press", "  modification: Ada Fixture"}));
}

TEST_F(Demo, UsageAndUnknownKeys)
{
    // Status 2 stands for arguments that cannot be used: a missing count, a count that is no
    // number, a key with a letter behind the digits. Status 1 is for a well-formed key that has no
    // row.
    const struct
    {
        QStringList arguments;
        int status;
    } cases[] = {
        {{"fixture", "--document"}, 2},
        {{"fixture", "--book", "x", "3"}, 2},
        {{"outline", "12x"}, 2},
        {{"outline", "--book", "999999"}, 1},
    };
    for (const auto &c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, c.status)
            << c.arguments.join(u' ').toStdString() << ": " << r.errors.toStdString();
    }
}

// A document "Paper" whose body refers to its section "Intro", whose body in turn cites the
// article of the bibliography fixture: woken, stored and written as BibTeX by the program.
class DemoTexts : public LiveDocuments
{
};

TEST_F(DemoTexts, WakeStoreAndBibTeX)
{
    // The keys are all that leaves the block. The context is gone by the time the program runs,
    // and the program finds the objects by these keys.
    QString paper, body, intro, article, book;
    {
        Context context(model);
        auto document = insert<tessaline::Document>(*context, QStringLiteral("Document"));
        document->setTitle(QStringLiteral("Paper"));
        auto section = insertSection(*context, QStringLiteral("Intro"));
        document->appendSubsections(core::Array::with({section}));
        const auto &fixtures = bibliographyFixtureEntries();
        auto first = insertBibliographyEntry(*context, fixtures.at(0));
        auto second = insertBibliographyEntry(*context, fixtures.at(1));
        // Ties a new link to both ends, the target that it refers to and the body whose text holds
        // it, and returns its key. The key can be had before the save, so it can be written into
        // the text at once.
        const auto reference = [&](FBObject &target, tessaline::Body &in) {
            auto link = insert<tessaline::Reference>(*context, QStringLiteral("Reference"));
            target.addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
            in.addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("links"));
            return core::textOf(link->primaryKey());
        };
        // The link comes before the text because the element has to name its key.
        const QString toIntro = reference(*section, *document->body());
        document->body()->setString(
            QStringLiteral("See <link linkId=%1 form=0></link>.\n").arg(toIntro));
        const QString toArticle = reference(*first, *section->body());
        section->body()->setString(
            QStringLiteral("As in <link linkId=%1 form=1></link>").arg(toArticle));
        // The program is another process with its own connection, so it sees nothing of this until
        // it is saved.
        context->saveChanges();
        paper = core::textOf(document->primaryKey());
        body = core::textOf(document->body()->primaryKey());
        intro = core::textOf(section->primaryKey());
        article = core::textOf(first->primaryKey());
        book = core::textOf(second->primaryKey());
    }
    const QString font = QStringLiteral("NSFont=Helvetica 12");
    const QString bodyOf = QStringLiteral("QYBodyAttributeName=Body ");

    const Outcome woken = run({"wake", body});
    ASSERT_EQ(woken.status, 0) << woken.errors.toStdString();
    // One line for each run of equal attributes: "See ", the link's "Intro", and the full stop
    // with the line break.
    EXPECT_EQ(woken.lines.size(), 3) << woken.lines.join(u'\n').toStdString();
    // The link's key was not kept above, so the last word of the printed line is put back into the
    // expected one. This checks the form of the line; the store run below checks that the same key
    // stands in the element.
    EXPECT_EQ(woken.lines.value(1),
              // The link's colour comes from the wake-up's font step.
              QStringLiteral("\"Intro\" NSColor=Color; %1; %2%3; QYLinkAttributeName=Reference ")
                      .arg(font, bodyOf, body) +
                  woken.lines.value(1).section(u' ', -1));
    EXPECT_EQ(woken.lines.value(2), QStringLiteral("\".\\n\" %1; %2%3").arg(font, bodyOf, body));

    // With --section the key is that of the document and the program prints the whole tree: the
    // title, the body, then the title and body of the section below it.
    const Outcome tree = run({"wake", paper, "--section"});
    ASSERT_EQ(tree.status, 0) << tree.errors.toStdString();
    QStringList texts;
    // Keeps what stands between the first two quotation marks, which is the run's text without its
    // attributes.
    for (const QString &line : tree.lines)
        texts << line.section(u'"', 1, 1);
    EXPECT_EQ(texts, QStringList({"Paper", "See ", "Intro", ".\\n", "Intro", "As in ",
                                  "[M\u00fcller and Garc\u00eda 1998]"}));
    EXPECT_TRUE(tree.lines.value(0).contains(QStringLiteral("QYSectionTitleAttributeName=0")));
    EXPECT_TRUE(
        tree.lines.value(4).contains(QStringLiteral("QYSectionAttributeName=Section ") + intro));

    const Outcome stored = run({"store", body});
    ASSERT_EQ(stored.status, 0) << stored.errors.toStdString();
    // The link's shown text "Intro" is gone and the element stands in its place. The line break at
    // the end of the body just ends the printed line, so it does not show here.
    EXPECT_EQ(stored.lines.value(0), QStringLiteral("See <link linkId=") +
                                         woken.lines.value(1).section(u' ', -1) +
                                         QStringLiteral(" form=0></link>."));

    const Outcome written = run({"bibtex", article, book});
    ASSERT_EQ(written.status, 0) << written.errors.toStdString();
    // The entry key is the row's key, and the entries start with the article because it was named
    // first. The book's entry is searched for, as its line depends on how many fields the article
    // has.
    EXPECT_EQ(written.lines.value(0), QStringLiteral("@article{") + article + u',');
    EXPECT_EQ(written.lines.filter(QStringLiteral("@book{") + book + u',').size(), 1);
    EXPECT_EQ(written.lines.last(), QStringLiteral("}"));

    // One unknown key is enough for status 1, even next to a key that exists.
    for (const QStringList &arguments :
         {QStringList{"wake", "999999"}, QStringList{"bibtex", article, "999999"}})
        EXPECT_EQ(run(arguments).status, 1) << arguments.join(u' ').toStdString();
    // A command without its key, or with a key that is no number, is a usage error with status 2.
    for (const QStringList &arguments :
         {QStringList{"wake"}, QStringList{"store", "x"}, QStringList{"bibtex"}})
        EXPECT_EQ(run(arguments).status, 2) << arguments.join(u' ').toStdString();
}

// A section whose text holds a theorem, two emphases and a nested list: the program lists them
// after the runs, the theorem labelled by its document.
TEST_F(DemoTexts, WakePrintsTheoremsEmphasesAndLists)
{
    QString section, theoremKey;
    {
        Context context(model);
        auto document = insert<tessaline::Document>(*context, QStringLiteral("Document"));
        document->setTitle(QStringLiteral("Paper"));
        auto s = insertSection(*context, QStringLiteral("Carriers"));
        document->appendSubsections(core::Array::with({s}));
        auto theorem = insert<tessaline::Theorem>(*context, QStringLiteral("Theorem"));
        // The theorem has to belong to this body. An element that names a theorem of another body,
        // or of none, would not keep the key that the expected line is built from.
        s->body()->addObjectToBothSidesOfRelationshipWithKey(theorem, QStringLiteral("properties"));
        theoremKey = core::textOf(theorem->primaryKey());
        // The first emphasis lies inside the theorem and the second stands alone. In the list a
        // bullet starts an outer item and an indented dash an inner one, which gives kind 0 at
        // level 0 and kind 1 at level 1 in the output.
        s->body()->setString(
            QStringLiteral("<theorem propertyId=%1>Lemma (Zorn) Every chain <emphasis "
                           "kind=0>has</emphasis> a bound.</theorem>\n<emphasis "
                           "kind=2>\\newpage</emphasis>\n<enumerate>\u2022 a\n - b\n - "
                           "c\n\u2022 d</enumerate>")
                .arg(theoremKey));
        context->saveChanges();
        section = core::textOf(s->primaryKey());
    }
    const Outcome woken = run({"wake", section, "--section"});
    ASSERT_EQ(woken.status, 0) << woken.errors.toStdString();
    // The expression has to match a whole line here, so a run whose text merely contains the word
    // is not taken. Without a match the index is -1, which the assertion below stops on.
    const qsizetype first = woken.lines.indexOf(QRegularExpression(QStringLiteral("theorem .*")));
    ASSERT_GE(first, 0) << woken.lines.join(u'\n').toStdString();
    // The label is cut from the printed line because the program's own process hands out the
    // document number. Just the part behind it is certain: it is the first lemma, so the label
    // ends in ".1".
    const QString label =
        woken.lines.value(first).section(QStringLiteral("label=\""), 1).section(u'"', 0, 0);
    EXPECT_TRUE(label.endsWith(QStringLiteral(".1"))) << label.toStdString();
    // Compared up to the last line, so nothing may follow the list. The emphasis inside the
    // theorem is listed on its own as well. Items keep their line break as part of the text,
    // except the last one, where the list ends without it.
    EXPECT_EQ(woken.lines.mid(first),
              QStringList({"theorem " + theoremKey + " key=\"Lemma\" label=\"" + label +
                               "\" addition=\"(Zorn)\"",
                           "emphasis kind=0 \"has\"", "emphasis kind=2 \"\\newpage\"", "list",
                           "  item kind=0 counter=0 level=0 \"a\\n\"",
                           "    item kind=1 counter=0 level=1 \"b\\n\"",
                           "    item kind=1 counter=0 level=1 \"c\\n\"",
                           "  item kind=0 counter=0 level=0 \"d\""}));
}

// A generated section holding formulas, a figure and an attached file: the program prints
// each carrier after the runs, and draws the formula cells into a PNG one below the other,
// laid out under the test faces as in this process.
TEST_F(DemoTexts, CarriersAndTheirFormulaCells)
{
    documenttesting::GeneratedContent made;
    // This context stays open to the end, since the cell sizes are worked out from its own body
    // after the program has drawn the same one.
    Context context(model);
    ASSERT_TRUE(documenttesting::makeContentDocument(*context, 21, &made));
    context->saveChanges();
    // Section 21: four formulas, a figure (every third) and an attached file (every seventh).
    auto body = made.sections.at(20)->body();
    const QString bodyKey = core::textOf(body->primaryKey());
    QString figureKey, wrapperKey;
    const auto properties =
        core::cast<core::Array>(body->valueForKey(QStringLiteral("properties")));
    ASSERT_TRUE(properties);
    // The properties hold the formulas as well as the figure and the file, so they are sorted out
    // by type. A type that matches neither cast is passed over.
    for (const core::Id &property : *properties) {
        if (const auto figure = core::cast<tessaline::Figure>(property))
            figureKey = core::textOf(figure->primaryKey());
        if (const auto wrapper = core::cast<tessaline::Wrapper>(property))
            wrapperKey = core::textOf(wrapper->primaryKey());
    }

    const Outcome woken = run({"wake", bodyKey});
    ASSERT_EQ(woken.status, 0) << woken.errors.toStdString();
    // The word must start the line and be followed by a blank, so the same word inside a run's
    // text or at the start of a longer word does not count.
    const auto starting = [&](const char *word) {
        return woken.lines.filter(QRegularExpression(u'^' + QLatin1String(word) + u' '));
    };
    const QStringList formulas = starting("formula");
    ASSERT_EQ(formulas.size(), 4) << woken.lines.join(u'\n').toStdString();
    // The digit caught in the MathML is required again in the LaTeX, so the two must describe the
    // same power: with 2 in the first, the second has to read {x}^{2}. Sizes and baseline are
    // checked for their form alone, as they depend on the fonts.
    const QRegularExpression first(QStringLiteral(
        "^formula \\d+ size [\\d.]+ x [\\d.]+ baseline offset [\\d.]+ mathml "
        "<apply><power/><ci>x</ci><cn>(\\d)</cn></apply> latex \\{x\\}\\^\\{\\1\\}$"));
    EXPECT_TRUE(first.match(formulas.first()).hasMatch()) << formulas.first().toStdString();
    EXPECT_EQ(
        starting("figure"),
        QStringList{
            QStringLiteral("figure %1 options captionPosition=0 figureBoxed=0").arg(figureKey)});
    EXPECT_EQ(starting("wrapper"),
              QStringList{QStringLiteral("wrapper %1 file notes21.txt").arg(wrapperKey)});

    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("formulas.png"));
    // --test-font gives the program the same faces as the scope opened below. Without it the two
    // processes could lay the cells out with different fonts and the sizes would not agree.
    const Outcome drawn = run({"formulas", bodyKey, "--png", png, "--test-font"});
    ASSERT_EQ(drawn.status, 0) << drawn.errors.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The cells' sizes under the same faces: 4 points around, 6 between, 2 pixels a point.
    double width = 0, height = 8 + 3 * 6;
    {
        // The scope has to be open before the text is woken and until the sizes have been read,
        // because the cells are measured with the fonts in force at that time.
        ui::TestFontScope fonts;
        const auto text = body->attributedString();
        text->enumerateAttributeInRange(
            tessaline::QYFormulaAttributeName, core::Range(0, text->length()),
            [&](const Id &value, core::Range, bool *) {
                if (const auto carrier = core::cast<tessaline::FormulaCarrier>(value)) {
                    // The cells stand one below the other, so the widest one sets the width while
                    // the heights add up.
                    width = std::max(width, carrier->cell()->cellSize().width);
                    height += carrier->cell()->cellSize().height;
                }
            });
    }
    // Margins are added in points and doubled before rounding, as rounding first could be off by a
    // pixel. With a widest cell of 40 and four heights of 20, the image is (40 + 8) * 2 = 96 by
    // (26 + 80) * 2 = 212 pixels.
    EXPECT_EQ(image.size(), QSize(int(std::lround((width + 8) * 2)), int(std::lround(height * 2))));
    // An image of the right size could still be blank, so dark pixels are counted. Lightness runs
    // from 0 to 255, and 128 splits it in the middle.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    EXPECT_GT(dark, 100);

    // Without --png the arguments are incomplete, which is a usage error. The next call is
    // complete and fails over the body it names, a section's title, so it gives 1.
    EXPECT_EQ(run({"formulas", bodyKey}).status, 2);
    EXPECT_EQ(run({"formulas", core::textOf(made.sections.at(0)->titleBody()->primaryKey()),
                   "--png", png})
                  .status,
              1);
}
