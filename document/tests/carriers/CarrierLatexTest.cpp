// The LaTeX of a woken text with a theorem, the three emphasis kinds and a nested list, the
// carriers' passes taken in the writer's order (emphases, theorems, lists), wrapped in a
// minimal article that declares the generator's theorem environment and run through pdflatex.
#include "CarrierTexts.h"

#include <document/bodytext/PropertyCarrier.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Theorem.h>
#include <document/testing/DocumentFixture.h>
#include <document/testing/RecordingGenerator.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/text/AttributedString.h>

#include <tests/support/SelfContainedTeX.h>

#include <QFile>
#include <QTemporaryDir>

using namespace documenttest;
using namespace carriertest;
using namespace tessaline;
using core::Range;

namespace {

// Each run of the attribute replaced by its carrier's LaTeX, which keeps the attributes of the
// run's first character but the carrier's own.
void replaceRuns(core::MutableAttributedString &s, const QStringList &names,
                 LaTeXGeneratorProtocol &generator)
{
    // Works in place, so the length is read again on every round. The first name selects the runs;
    // the others are only stripped along with it.
    for (qsizetype p = 0; p < s.length();) {
        Range run;
        // The run is filled in whether or not a carrier is found, which lets a stretch without one
        // be skipped in a single step.
        const auto carrier =
            core::cast<PropertyCarrier>(s.attributeAtIndex(names.first(), p, &run));
        if (!carrier) {
            p = run.max();
            continue;
        }
        // The carrier is given the run as it stands now, including LaTeX put there by an earlier
        // pass. That is how an emphasis ends up inside a theorem's LaTeX.
        const QString text = carrier->replacementForAttributedStringLatexGenerator(
            s.attributedSubstringFromRange(run), generator);
        auto attributes =
            core::cast<core::MutableDictionary>(s.attributesAtIndex(run.location)->mutableCopy());
        // Removing the names keeps a spent carrier from being found again. The other attributes
        // stay, so a replaced emphasis inside a theorem still belongs to the theorem's run.
        for (const QString &name : names)
            attributes->removeObjectForKey(name);
        s.replaceCharactersInRangeWithAttributedString(
            run, core::AttributedString::with(text, attributes));
        // Continues behind the inserted text, whose length differs from the run's: "the square" at
        // 10 becomes "\emph{the square}", 17 characters, and the next position is 27 rather than
        // 20.
        p = run.location + text.size();
    }
}

class CarrierLatex : public LiveDocuments
{
};

} // namespace

TEST_F(CarrierLatex, PdflatexTakesTheCarriersLatex)
{
    // Skipped rather than failed on a machine without pdflatex; the comparison of the LaTeX text
    // is skipped with it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdflatex")).isEmpty())
        GTEST_SKIP() << "pdflatex is not installed";
    Context context(model);
    const Paper paper = paperWithTheorem(*context);
    const auto &document = paper.document;
    const auto &body = paper.body;
    // The emphasis within the theorem tests nesting across passes, and the dashed lines between
    // bullets test a list within a list.
    body->setString(QStringLiteral("<theorem propertyId=%1>Theorem (Pythagoras) In a right "
                                   "triangle <emphasis kind=0>the square</emphasis> of the "
                                   "hypotenuse is the sum.</theorem>\nPlain, <emphasis "
                                   "kind=0>emphasised</emphasis>, <emphasis kind=1>bold</emphasis> "
                                   "and <emphasis kind=2>\\textbf{raw}</emphasis>.\n<enumerate>"
                                   "\u2022 Apples\n\u2022 Pears\n - ripe\n - green\n\u2022 Plums"
                                   "</enumerate>\nThe end.")
                        .arg(paper.key));
    auto text = body->attributedStringWithCountCenterPropertyObserver(document->countCenter().get(),
                                                                      nullptr);
    RecordingGenerator generator;
    // Emphases go first. A replaced run takes the attributes of its first character, so a theorem
    // replaced earlier would lose the emphasis in its middle before it was turned into LaTeX.
    replaceRuns(*text, {QYEmphasisAttributeName}, generator);
    replaceRuns(*text,
                {QYTheoremAttributeName, QYTheoremHeadAttributeName, QYTheoremBodyAttributeName,
                 QYLabelAttributeName, QYLabelSpaceAttributeName},
                generator);
    replaceRuns(*text, {QYEnumerateAttributeName}, generator);
    const QString latex = text->string();
    // The typed head "Theorem (Pythagoras)" becomes the optional argument of the environment.
    // Kinds 0 and 1 both give \emph, while kind 2 passes its text through as raw LaTeX. Bullets
    // become itemize and the dashed lines a nested enumerate.
    EXPECT_EQ(latex, QStringLiteral("\\begin{theorem_0}[Pythagoras]\\label{theorem%1}In a right "
                                    "triangle \\emph{the square} of the hypotenuse is the "
                                    "sum.\\end{theorem_0}\nPlain, \\emph{emphasised}, "
                                    "\\emph{bold} and \\textbf{raw}.\n\\begin{itemize}\n \\item "
                                    "Apples\n \\item Pears\n\\begin{enumerate}\n \\item ripe\n "
                                    "\\item green\n\\end{enumerate}\n \\item "
                                    "Plums\\end{itemize}\n\nThe end.")
                         .arg(paper.key));

    QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/carriers-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("main.tex")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The environment has to be declared here because the carriers' LaTeX only uses it. It is
    // numbered within sections, hence the section ahead of the text.
    file.write(
        (QStringLiteral("\\documentclass{article}\n\\newtheorem{theorem_0}{Theorem}[section]\n"
                        "\\begin{document}\n\\section{Carriers}\n") +
         latex + QStringLiteral("\n\\end{document}\n"))
            .toUtf8());
    // Closed before pdflatex starts, so that buffered bytes are on disk when it reads the file.
    file.close();
    // In nonstop mode an error does not make pdflatex wait for input, which would hang the test.
    EXPECT_EQ(runSelfContainedTeX(QStringLiteral("pdflatex"),
                                  {QStringLiteral("-no-shell-escape"),
                                   QStringLiteral("-interaction=nonstopmode"),
                                   QStringLiteral("main.tex")},
                                  dir.path()),
              0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("main.pdf"))));
    QFile log(dir.filePath(QStringLiteral("main.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text_ = QString::fromUtf8(log.readAll());
    // TeX begins an error line in its log with an exclamation mark and a blank; the leading line
    // break restricts the match to the start of a line.
    EXPECT_FALSE(text_.contains(QLatin1String("\n! "))) << text_.toStdString();
}
