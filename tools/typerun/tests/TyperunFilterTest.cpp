// Typerun with stand-in filters: which program runs, with what argument and folder, what
// reaches it and what comes back; the settings come from the job alone.
#include "TyperunSupport.h"

using namespace typeruntest;

TEST(TyperunFilter, TheProgramArgumentAndFolder)
{
    JobFolder jobs;
    const QString record = jobs.root() + QStringLiteral("/record");
    // The line holds the script's own name, all its arguments and its working directory, such as
    // "plain|paper|<root>/paper folder". RECORD reaches the script through the environment the
    // tool was started with.
    const QByteArray recorder =
        "printf '%s|%s|%s\\n' \"$(basename \"$0\")\" \"$*\" \"$PWD\" > \"$RECORD\"\n";
    const QString plain = jobs.filter(QStringLiteral("plain"), recorder);
    const QString indexed = jobs.filter(QStringLiteral("indexed"), recorder);
    // No entry names this program and its path is not kept: it can only be found beside "indexed",
    // by adding "WithIndex" to that name.
    jobs.filter(QStringLiteral("indexedWithIndex"), recorder);
    const QString other = jobs.filter(QStringLiteral("other"), recorder);
    auto filters = core::Array::with({core::Id(filterEntry(QStringLiteral("Stand-in"), other)),
                                      core::Id(filterEntry(QStringLiteral("Stand-in"), plain)),
                                      core::Id(filterEntry(QStringLiteral("Indexed"), indexed))});
    const struct
    {
        const char *filter;
        bool makeIndex;
        const char *program;
    } cases[] = {
        // The last entry of the name; no variant: the plain filter, also with makeIndex.
        {"Stand-in", false, "plain"},
        {"Stand-in", true, "plain"},
        {"Indexed", false, "indexed"},
        {"Indexed", true, "indexedWithIndex"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.makeIndex ? " with index" : ""));
        // The first two cases expect the same record, so one left from the case before could hide
        // a filter that never ran.
        QFile::remove(record);
        const jobgate::JobOutcome outcome =
            run(jobWithFilters(jobs.file(QStringLiteral("paper.tex")),
                               QString::fromLatin1(c.filter), c.makeIndex, filters),
                {}, {{QStringLiteral("RECORD"), record}});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.transcript, QStringLiteral("CompilingLaTeX\n\nDone"));
        // The single "paper" shows that the filter gets the base name without folder or extension.
        // It has to work in the job's folder to find the file, and the blank in that folder's name
        // must survive.
        EXPECT_EQ(QString::fromUtf8(readFile(record)), QString::fromLatin1(c.program) +
                                                           QStringLiteral("|paper|") +
                                                           jobs.folder() + u'\n');
    }
}

TEST(TyperunFilter, AFilterNoEntryHasIsReportedAndTheJobEndsNormally)
{
    JobFolder jobs;
    const jobgate::JobOutcome outcome =
        run(jobWithFilters(jobs.file(QStringLiteral("paper.tex")), QStringLiteral("Missing"), false,
                           core::Array::with({})));
    EXPECT_EQ(outcome.status, 0);
    // The failure is a line of the transcript, not an exit status: typerun() catches a
    // core::Exception and prints its description with a newline, so the job still reaches "Done".
    EXPECT_EQ(outcome.transcript, QStringLiteral("CompilingLaTeX\nlaunch path not set\n\nDone"));
}

TEST(TyperunFilter, TypedTextReachesTheFilterAndItsOutputComesBackAsUtf8)
{
    JobFolder jobs;
    const QString echo =
        jobs.filter(QStringLiteral("echo"), "read line\nprintf 'got %s\\n' \"$line\"\n");
    // "é" in two writes, then a lone byte that is no UTF-8.
    const QString bytes =
        jobs.filter(QStringLiteral("bytes"), "printf '\\303'\nprintf '\\251'\nprintf '\\377\\n'\n");
    // Octal 303 251 is C3 A9, the UTF-8 form of "é". Should the halves arrive in separate reads,
    // decoding each alone would give replacement characters, so an incomplete sequence has to be
    // carried over. Octal 377 is FF, which never occurs in UTF-8 and becomes U+FFFD.
    const struct
    {
        const char *filter;
        QByteArray typed;
        QString output;
    } cases[] = {
        {"Echo", "x\n", QStringLiteral("got x\n")},
        {"Bytes", {}, QStringLiteral("é") + QChar(0xFFFD) + u'\n'},
    };
    auto filters = core::Array::with({core::Id(filterEntry(QStringLiteral("Echo"), echo)),
                                      core::Id(filterEntry(QStringLiteral("Bytes"), bytes))});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        const jobgate::JobOutcome outcome =
            run(jobWithFilters(jobs.file(QStringLiteral("paper.tex")),
                               QString::fromLatin1(c.filter), false, filters),
                c.typed);
        EXPECT_EQ(outcome.status, 0);
        // The output brings its own newline, so the one before "Done" leaves an empty line between
        // them.
        EXPECT_EQ(outcome.transcript,
                  QStringLiteral("CompilingLaTeX\n") + c.output + QStringLiteral("\nDone"));
    }
}

TEST(TyperunFilter, TheToolsOwnSettingsFileIsNotRead)
{
    JobFolder jobs;
    const QString config = jobs.root() + QStringLiteral("/config");
    QDir().mkpath(config);
    const QString own = jobs.filter(QStringLiteral("own"), "echo own settings\n");
    const QString job = jobs.filter(QStringLiteral("job"), "echo job settings\n");
    // The file offers a filter under the same name as the job's, so reading it could show as "own
    // settings" in the transcript. Without the file the test would prove nothing, hence the
    // assertion.
    ASSERT_TRUE(writeFile(config + QStringLiteral("/Typerun.plist"),
                          "{ filters = ({ name = Stand-in; path = \"" + own.toUtf8() +
                              "\"; kind = 0; }); }"));
    const jobgate::JobOutcome outcome =
        run(jobWithFilter(jobs.file(QStringLiteral("paper.tex")), QStringLiteral("Stand-in"), job),
            {}, {{QStringLiteral("QUILLARY_CONFIG_HOME"), config}});
    EXPECT_EQ(outcome.transcript, QStringLiteral("CompilingLaTeX\njob settings\n\nDone"));
}
