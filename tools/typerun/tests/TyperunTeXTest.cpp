// Typerun with real TeX and the shipped filter, chosen by its factory name from the job's
// settings: a paper in a folder whose name holds a blank, citing its bibliography, with index
// entries and a file read from the folder above.
#include "TyperunSupport.h"

#include <QFileInfo>

using namespace typeruntest;

namespace {

const QString GeneratePDF = QStringLiteral("Generate PDF and open");

// "paper.tex" and its bibliography in the job folder, "common.tex" above it; the body inputs
// `extra` (a file of the folder) when given.
QString writePaper(const JobFolder &jobs, const QByteArray &extra = {})
{
    writeFile(jobs.root() + QStringLiteral("/common.tex"), "Common text from the folder above.\n");
    writeFile(jobs.file(QStringLiteral("paper.bib")),
              "@book{knuth84, author = {Donald E. Knuth}, title = {The {\\TeX}book},\n"
              "  publisher = {Addison-Wesley}, year = {1984}}\n");
    writeFile(jobs.file(QStringLiteral("paper.tex")),
              "\\documentclass{article}\n\\usepackage{makeidx}\n\\makeindex\n"
              "\\begin{document}\n\\input{../common}\n" +
                  (extra.isEmpty() ? QByteArray() : "\\input{" + extra + "}\n") +
                  "Words\\index{words} about caf\\'e\\index{caf\\'e} \\cite{knuth84}.\n"
                  "\\bibliographystyle{plain}\n\\bibliography{paper}\n\\printindex\n"
                  "\\end{document}\n");
    return jobs.file(QStringLiteral("paper.tex"));
}

} // namespace

TEST(TyperunTeX, ThePaperBecomesAPDFWithItsBibliographyAndOnRequestItsIndex)
{
    JobFolder jobs;
    const QString paper = writePaper(jobs);
    for (const bool makeIndex : {false, true}) {
        SCOPED_TRACE(makeIndex ? "with index" : "without index");
        QFile::remove(jobs.file(QStringLiteral("paper.pdf")));
        const jobgate::JobOutcome outcome = run(jobgate::typerunJob(paper, GeneratePDF, makeIndex));
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.transcript.startsWith(QStringLiteral("CompilingLaTeX\nThis is pdfTeX")))
            << outcome.transcript.left(200).toStdString();
        EXPECT_TRUE(outcome.transcript.contains(QStringLiteral("(../common.tex)")));
        EXPECT_TRUE(
            outcome.transcript.endsWith(QStringLiteral("Transcript written on paper.log.\n\nDone")))
            << outcome.transcript.right(200).toStdString();
        EXPECT_TRUE(QFileInfo(jobs.file(QStringLiteral("paper.pdf"))).size() > 0);
        EXPECT_TRUE(
            readFile(jobs.file(QStringLiteral("paper.bbl"))).contains("\\bibitem{knuth84}"));
        EXPECT_EQ(QFileInfo::exists(jobs.file(QStringLiteral("paper.ind"))), makeIndex);
    }
    EXPECT_TRUE(readFile(jobs.file(QStringLiteral("paper.ind"))).contains("\\item words"));
}

TEST(TyperunTeX, ADotFileIsNotRead)
{
    JobFolder jobs;
    writeFile(jobs.file(QStringLiteral(".hidden.tex")), "Hidden text.\n");
    const QString paper = writePaper(jobs, "./.hidden");
    const jobgate::JobOutcome outcome = run(jobgate::typerunJob(paper, GeneratePDF, false));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(
        outcome.transcript.contains(QStringLiteral("LaTeX Error: File `./.hidden' not found")))
        << outcome.transcript.toStdString();
    EXPECT_FALSE(QFileInfo::exists(jobs.file(QStringLiteral("paper.pdf"))));
}
