// Where the application finds Typerun and the filters: a link in its main bundle in the build
// tree, and the same after installing into a prefix.
#include "TyperunSupport.h"

#include <platform/core/system/Bundle.h>

#include <QFileInfo>
#include <QProcess>

using namespace typeruntest;

TEST(TyperunLayout, TheApplicationsBundleHoldsTheToolAndAJobRunsThroughIt)
{
    auto bundle = core::Bundle::bundleWithPath(jobgate::applicationBundlePath());
    ASSERT_TRUE(bundle);
    const QString tool = bundle->pathForResourceOfType(QStringLiteral("Typerun"), QString());
    ASSERT_FALSE(tool.isEmpty());
    EXPECT_TRUE(QFileInfo(tool).isSymLink());
    // Both sides are resolved through their links, so this compares the program files themselves
    // and not the two paths.
    EXPECT_EQ(QFileInfo(tool).canonicalFilePath(), QFileInfo(typerun()).canonicalFilePath());

    JobFolder jobs;
    const QString echo = jobs.filter(QStringLiteral("echo"), "echo \"ran $1\"\n");
    // The tool is started by its path in the bundle, not by the default typerun(), so the run also
    // shows that the link leads to a working program.
    const jobgate::JobOutcome outcome =
        run(jobWithFilter(jobs.file(QStringLiteral("paper.tex")), QStringLiteral("Echo"), echo), {},
            {}, tool);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.transcript, QStringLiteral("CompilingLaTeX\nran paper\n\nDone"));
}

TEST(TyperunLayout, TheInstalledToolRunsTheInstalledFilter)
{
    // The prefix and all that is installed in it are removed when the test ends.
    QTemporaryDir prefix;
    // The install rules of the folders whose libraries, resources and programs Typerun uses.
    for (const char *folder : {"platform/core", "platform/ui", "platform/dbclient", "persistence",
                               "objectmodel", "interfacekit", "formula", "document", "tools"}) {
        QProcess install;
        // Error output is merged in so that the failure message below can show what cmake
        // complained of.
        install.setProcessChannelMode(QProcess::MergedChannels);
        // With -P cmake runs the folder's generated install script alone. The prefix must be
        // defined before -P for the script to see it, and it replaces the configured one.
        install.start(QStringLiteral("cmake"),
                      {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix.path(),
                       QStringLiteral("-P"),
                       QStringLiteral(QUILLARY_BINARY_DIR "/") + QString::fromLatin1(folder) +
                           QStringLiteral("/cmake_install.cmake")});
        // This is false if cmake cannot start or takes over five minutes; the exit code means
        // something only after it has finished.
        ASSERT_TRUE(install.waitForFinished(300000));
        ASSERT_EQ(install.exitCode(), 0) << folder << ": " << install.readAll().toStdString();
    }
    const QString bundle = prefix.path() + QStringLiteral("/share/quillary/Applications/Quillary");
    const QString tool = bundle + QStringLiteral("/Typerun");
    ASSERT_TRUE(QFileInfo(tool).isSymLink());
    EXPECT_EQ(QFileInfo(tool).canonicalFilePath(),
              QFileInfo(prefix.path() + QStringLiteral("/bin/Typerun")).canonicalFilePath());
    // The filter is taken from the prefix too, so the job does not fall back on the build tree's
    // copy.
    const QString filter = bundle + QStringLiteral("/generatePDF");
    ASSERT_TRUE(QFileInfo(filter).isExecutable());

    JobFolder jobs;
    writeFile(jobs.file(QStringLiteral("paper.tex")),
              "\\documentclass{article}\\begin{document}Installed.\\end{document}\n");
    // "PDF" need not be a factory name: jobWithFilter uses it both for the only entry and for the
    // choice.
    const jobgate::JobOutcome outcome =
        run(jobWithFilter(jobs.file(QStringLiteral("paper.tex")), QStringLiteral("PDF"), filter),
            {}, {}, tool);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.transcript.contains(QStringLiteral("Output written on paper.pdf")))
        << outcome.transcript.toStdString();
    // The transcript only reports a PDF; this checks that it lies in the job's folder.
    EXPECT_TRUE(QFileInfo::exists(jobs.file(QStringLiteral("paper.pdf"))));
}
