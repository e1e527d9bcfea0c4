// The road by which a user gets the PDF of a document: a fixture document saved on the test's
// own database, read back in another context and written out as a LaTeX file (its texts
// escaped for LaTeX), which Typerun runs through the factory filter.
#include "TyperunSupport.h"

#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/testing/DocumentFixture.h>

#include <persistence/foundation/FBStringLatexExtension.h>

#include <QFileInfo>

using namespace typeruntest;
using namespace documenttest;

namespace {

// The section's subtree below it as LaTeX sections, from level 1 on.
QByteArray latexOfSubsections(tessaline::Section &section, int level)
{
    static const char *const commands[] = {"section", "subsection", "subsubsection", "paragraph"};
    QByteArray tex;
    const core::Ref<core::Array> subsections = section.sortedSubsections();
    for (qsizetype i = 0; i < subsections->count(); ++i) {
        auto sub = core::cast<tessaline::Section>(subsections->objectAtIndex(i));
        tex += "\\" + QByteArray(commands[std::min(level, 4) - 1]) + '{' +
               keelstone::latexRepresentation(sub->titleBody()->string()).toUtf8() + "}\n" +
               keelstone::latexRepresentation(sub->body()->string()).toUtf8() + "\n\n" +
               latexOfSubsections(*sub, level + 1);
    }
    return tex;
}

} // namespace

class TyperunFixture : public LiveDocuments
{
};

TEST_F(TyperunFixture, AStoredDocumentBecomesAPDF)
{
    core::Id key;
    {
        Context context(model);
        auto document = makeFixtureDocument(*context, 12);
        auto first =
            core::cast<tessaline::Section>(document->sortedSubsections()->objectAtIndex(0));
        first->body()->setText(
            QStringLiteral("Half of 50% costs $3 & more: x_1 #2 {braces} ~ ^ back\\slash, "
                           "caf\u00e9, Gr\u00fc\u00dfe."));
        context->saveChanges();
        key = document->primaryKey();
    }
    JobFolder jobs;
    {
        Context context(model);
        auto document = fetch<tessaline::Document>(*context, QStringLiteral("Document"), key);
        ASSERT_TRUE(document);
        writeFile(jobs.file(QStringLiteral("document.tex")),
                  "\\documentclass{article}\n\\title{" +
                      keelstone::latexRepresentation(document->titleBody()->string()).toUtf8() +
                      "}\n\\begin{document}\n\\maketitle\n" + latexOfSubsections(*document, 1) +
                      "\\end{document}\n");
    }
    const jobgate::JobOutcome outcome = run(jobgate::typerunJob(
        jobs.file(QStringLiteral("document.tex")), QStringLiteral("Generate PDF and open"), false));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.transcript.contains(QStringLiteral("Output written on document.pdf")))
        << outcome.transcript.toStdString();
    EXPECT_FALSE(outcome.transcript.contains(QStringLiteral("\n! "))) << "no TeX error";
    EXPECT_GT(QFileInfo(jobs.file(QStringLiteral("document.pdf"))).size(), 0);
}
