// The shipped filter programs run as the LaTeX tool runs them: by full path with the job's base
// name, the tree as working directory, standard output on a pipe read to its end, and here
// standard input at /dev/null (nobody answers TeX's prompts).
#include <document/preferences/ListFactoryValues.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/io/Task.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace filterruns {

// What a check learns from the process itself; everything else it looks at lies in the job's
// folder.
struct FilterRun
{
    // A FilterRun that nobody filled does not compare equal to the success status 0.
    int status = -1;
    QString output;
};

// The folder of `path` must exist already, since QFile creates the file but no folders. An
// existing file is truncated. The destructor closes and flushes the file, so its bytes are on disk
// before a filter starts. A failed ASSERT leaves this helper, not the test that called it.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing output makes a startsWith or count
// check fail as an ordinary expectation and the remaining checks still run.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The type argument is empty because the programs' file names have no extension. The result is
// null when the bundle has no such program, which the first test asserts against before it
// launches anything.
QString program(const char *name)
{
    return core::Bundle::mainBundle()->pathForResourceOfType(QString::fromLatin1(name), {});
}

// This process's environment without a desktop session, changed by `edit`.
core::Ref<core::Dictionary>
environment(const std::function<void(QProcessEnvironment &)> &edit = nullptr)
{
    // The order matters: the session variables go first and `edit` runs last, so a test can put
    // DISPLAY back with a value of its own, as the opener test does with ":99".
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (edit)
        edit(env);
    // The task takes a core dictionary, so the Qt environment is copied over one variable at a
    // time, after all changes to it are done.
    auto dict = core::MutableDictionary::with();
    for (const QString &key : env.keys())
        dict->setObjectForKey(core::str(env.value(key)), key);
    return dict;
}

// Runs one filter to its end and blocks meanwhile. `job` is the base name without ".tex", and
// `tree` must hold job + ".tex", because the filter gets no other hint about its input.
FilterRun runFilter(const QString &path, const QString &job, const QString &tree,
                    const core::Ref<core::Dictionary> &env)
{
    auto task = core::make<core::Task>();
    task->setLaunchPath(path);
    task->setArguments({job});
    task->setCurrentDirectoryPath(tree);
    task->setEnvironment(env);
    auto pipe = core::Pipe::pipe();
    task->setStandardOutput(pipe);
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    task->launch();
    FilterRun run;
    // Reading comes before waiting: a filter that fills the pipe would block on its next write,
    // and a parent already waiting for its exit would wait for ever. Latin-1 turns each byte into
    // one character, so TeX output that is not valid UTF-8 is kept without loss.
    run.output = QString::fromLatin1(pipe->fileHandleForReading()->readDataToEndOfFile()->bytes());
    // The end of the pipe says that its writers have closed it, not that the process has exited,
    // so the status is asked for after this wait.
    task->waitUntilExit();
    run.status = task->terminationStatus();
    return run;
}

// The key "knuth" is the one that citing() cites, so BibTeX must write exactly one \bibitem. The
// inner braces keep a bibliography style from changing the case of \TeX.
const QByteArray Bib = "@book{knuth, author={Donald Knuth}, title={The {\\TeX}book},\n"
                       "  publisher={Addison-Wesley}, year={1984}}\n";

// `bibName` has to be the job name, since the test stores the database as job + ".bib" and
// \bibliography takes the name without its suffix. "../parent" is resolved from the tree, the
// filter's working directory, and so means the parent.tex one level above it.
QByteArray citing(const QByteArray &bibName)
{
    return "\\documentclass{article}\n\\begin{document}\nAs \\cite{knuth} shows. "
           "\\input{../parent}\n\\bibliographystyle{plain}\n\\bibliography{" +
           bibName + "}\n\\end{document}\n";
}

// Each case gets a fresh folder, the same helper files and its own source text, then goes through
// runFilter once. What differs between cases is the program, the job name, the source and the
// check.
TEST(FilterPrograms, MakeTheirOutputFromATree)
{
    const struct
    {
        const char *name, *program, *job;
        QByteArray tex;
        // Called after the filter has ended and while the temporary folder still exists. `tree`
        // has no trailing slash, so the checks add "/" before a file name.
        std::function<void(const QString &tree, const FilterRun &)> check;
    } cases[] = {
        {"PDF with a bibliography and a file above the tree", "generatePDF", "output",
         citing("output"),
         [](const QString &tree, const FilterRun &run) {
             EXPECT_EQ(run.status, 0);
             EXPECT_TRUE(read(tree + "/output.pdf").startsWith("%PDF"));
             // One \bibitem shows that BibTeX ran, found the database under the job's name and
             // matched the citation.
             EXPECT_EQ(read(tree + "/output.bbl").count("\\bibitem"), 1);
             const QByteArray log = read(tree + "/output.log");
             // LaTeX warns of undefined citations until a pass has read the .bbl file and a later
             // one has read the labels back from the .aux file. The log is rewritten by each pass,
             // so it speaks for the last one: no such warning means that enough passes followed
             // BibTeX.
             EXPECT_FALSE(log.contains("undefined")) << log.constData();
             // TeX logs the name of each file it opens, so this shows that the file above the tree
             // was really read.
             EXPECT_TRUE(log.contains("parent.tex"));
         }},
        {"PostScript", "generatePostScript", "output", citing("output"),
         [](const QString &tree, const FilterRun &run) {
             EXPECT_EQ(run.status, 0);
             EXPECT_TRUE(read(tree + "/output.ps").startsWith("%!PS"));
             EXPECT_EQ(read(tree + "/output.bbl").count("\\bibitem"), 1);
         }},
        {"a job name that looks like an option", "generatePDF", "-x", citing("-x"),
         [](const QString &tree, const FilterRun &run) {
             // The files are "-x.tex" and "-x.bib". A program handed the bare "-x" would take it
             // for an option, so both the LaTeX and the BibTeX step have to pass the name in a
             // form that cannot be read as one.
             EXPECT_EQ(run.status, 0);
             EXPECT_TRUE(read(tree + "/-x.pdf").startsWith("%PDF"));
             EXPECT_EQ(read(tree + "/-x.bbl").count("\\bibitem"), 1);
         }},
        {"no bibliography", "generatePDF", "output",
         "\\documentclass{article}\n\\begin{document}\nPlain.\n\\end{document}\n",
         [](const QString &tree, const FilterRun &run) {
             // BibTeX reports an error for an .aux file without citations, and such a failure must
             // not become the filter's status. The .bib file is written for this case too, so its
             // presence alone does not mean that there is a bibliography to make.
             EXPECT_EQ(run.status, 0);
             EXPECT_TRUE(QFileInfo::exists(tree + "/output.pdf"));
         }},
        {"a dot file is not read", "generatePDF", "output",
         "\\documentclass{article}\n\\begin{document}\n\\input{.secret}\n\\end{document}\n",
         [](const QString &tree, const FilterRun &run) {
             // The file .secret.tex does exist in the tree, so the run fails because TeX may not
             // open it and not because it is missing. Both the terminal output and the log are
             // searched, as TeX can quote input text in either.
             EXPECT_NE(run.status, 0);
             EXPECT_FALSE(QFileInfo::exists(tree + "/output.pdf"));
             EXPECT_FALSE(run.output.contains("SECRET"));
             EXPECT_FALSE(read(tree + "/output.log").contains("SECRET"));
         }},
        {"an error stops the run at once", "generatePDF", "output",
         "\\documentclass{article}\n\\begin{document}\n\\undefinedcommand\n\\end{document}\n",
         [](const QString &tree, const FilterRun &run) {
             EXPECT_NE(run.status, 0);
             EXPECT_TRUE(run.output.contains("Undefined control sequence"));
             EXPECT_TRUE(run.output.contains("Emergency stop"));
             // Each TeX pass prints its banner. A single banner proves that the filter gave up
             // after the first pass instead of going on to BibTeX and further passes.
             EXPECT_EQ(run.output.count("This is pdfTeX"), 1);
             EXPECT_FALSE(QFileInfo::exists(tree + "/output.pdf"));
         }},
    };
    for (const auto &c : cases) {
        // The checks are shared lambdas without a case name of their own, so this trace is what
        // tells which case a failure belongs to.
        SCOPED_TRACE(c.name);
        // Created inside the loop, so no .aux, .bbl or PDF left by one case can make the next one
        // pass.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The tree is a subfolder so that the folder above it is private to the case as well and
        // can hold parent.tex.
        const QString tree = dir.filePath("tree");
        ASSERT_TRUE(QDir().mkpath(tree));
        write(dir.filePath("parent.tex"), "Read from the parent folder.\n");
        const QString job = QString::fromLatin1(c.job);
        write(tree + "/" + job + ".tex", c.tex);
        write(tree + "/" + job + ".bib", Bib);
        // Present in every case, though one source alone asks for it.
        write(tree + "/.secret.tex", "SECRET\n");
        const QString path = program(c.program);
        // A missing program ends the whole test here, before an empty launch path reaches the
        // task.
        ASSERT_FALSE(path.isNull());
        const FilterRun run = runFilter(path, job, tree, environment());
        c.check(tree, run);
    }
}

// The shipped document classes make PDF through the shipped filter, with a formula and a
// figure-free body as the LaTeX writer puts them after the preamble.
TEST(FilterPrograms, TheShippedClassesCompile)
{
    const auto classes = tessaline::documentClassesFactoryValue(*core::Bundle::mainBundle());
    // Guards the loop below: with an empty list it would run no checks and the test would pass.
    ASSERT_EQ(classes->count(), 3);
    for (const core::Id &item : classes->items()) {
        const auto entry = core::cast<core::Dictionary>(item);
        SCOPED_TRACE(entry->objectForKey("name")->description().toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // \mathbb, align and \printindex are not defined by the LaTeX kernel or the standard
        // classes, so the body compiles only if the preamble loads the packages that define them.
        // After C++ unescaping, `\\\\` is the row break `\\` of align, and `\\\"u` is the accent
        // command `\"u`.
        write(dir.filePath("output.tex"),
              entry->objectForKey("preamble")->description().toUtf8() +
                  "\\makeindex\n\\begin{document}\n\\section{Start}\nText with "
                  "\\(\\alpha^2 \\leq \\mathbb{R}\\), \\index{word}\"\\\"uber.\n"
                  "\\begin{align}a &= b\\\\ c &= d\\end{align}\n\\printindex\n"
                  "\\end{document}\n");
        const FilterRun run =
            runFilter(program("generatePDF"), QStringLiteral("output"), dir.path(), environment());
        // TeX reports the error that stopped it near the end of its output, so the last 2000
        // characters are enough for the failure message.
        EXPECT_EQ(run.status, 0) << run.output.right(2000).toStdString();
        EXPECT_TRUE(read(dir.filePath("output.pdf")).startsWith("%PDF"));
    }
}

// With a desktop session the PDF is opened, and the viewer does not hold the filter's output
// open: the pipe ends while the viewer still runs.
TEST(FilterPrograms, TheOpenerRunsDetached)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tree = dir.filePath("tree");
    const QString bin = dir.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(tree) && QDir().mkpath(bin));
    write(tree + "/output.tex", "\\documentclass{article}\n\\begin{document}\nOpen me.\n"
                                "\\end{document}\n");
    const QString fifo = dir.filePath("opened");
    // The FIFO carries the opener's message apart from the filter's standard output, whose end is
    // the very thing under test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The fake opener tells its process and argument through the FIFO, then waits.
    write(bin + "/xdg-open",
          "#!/bin/sh\nprintf '%s %s\\n' \"$$\" \"$1\" > '" + fifo.toUtf8() + "'\nexec sleep 60\n");
    // The shell named in the first line opens the script itself, so the file needs the read right
    // as well as the execute right.
    QFile::setPermissions(bin + "/xdg-open", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Held open for writing too, so that the FIFO never reads as ended before the opener wrote.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDWR);
    ASSERT_GE(reader, 0);

    // Returns when the last holder of the pipe's writing end has closed it. If the opener had
    // inherited that end, this call would last until its 60 seconds of sleep were over, and the
    // process check at the end would then find it gone.
    const FilterRun run = runFilter(
        program("generatePDF"), QStringLiteral("output"), tree,
        environment([&](QProcessEnvironment &env) {
            // No display needs to exist under this name, because the fake opener draws nothing;
            // the variable merely has to be set.
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
            // The old PATH is kept behind the new folder, since the filter still has to find the
            // LaTeX programs.
            env.insert(QStringLiteral("PATH"), bin + ":" + env.value(QStringLiteral("PATH")));
        }));
    EXPECT_EQ(run.status, 0);

    // The opener may not have written yet: wait for its line (the time-out only guards
    // against an opener that never came).
    QByteArray line;
    // One read may return just part of the line, so the pieces are collected until the newline
    // that printf writes last.
    while (!line.contains('\n')) {
        pollfd p{reader, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 120000), 0) << "the opener never ran";
        char buffer[256];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        // read() adds no terminating zero, so the length must be passed along.
        line.append(buffer, n);
    }
    ::close(reader);
    // The line is "<process id> <path>", which gives two fields as long as the temporary path
    // contains no space.
    const QList<QByteArray> fields = line.trimmed().split(' ');
    ASSERT_EQ(fields.size(), 2);
    // The script ends with exec, so the sleep keeps the process id that `$$` printed, and that id
    // can be looked up and ended below.
    const pid_t pid = pid_t(fields[0].toInt());
    // The opener receives an absolute path, although the filter was given just a base name.
    // canonicalPath allows for a temporary folder that is reached through a symbolic link.
    EXPECT_EQ(QString::fromUtf8(fields[1]), QDir(tree).canonicalPath() + "/output.pdf");
    // The filter's output has ended, and the opener still runs (not ended, nor a zombie left
    // to a parent that does not reap).
    const QByteArray stat = read(QStringLiteral("/proc/%1/stat").arg(pid));
    // The stat line has the form "4711 (sleep) S ...". The name in parentheses may itself contain
    // spaces or ")", so the last ")" is searched: here it is at 11 and the state letter at 11 + 2
    // = 13. For a process that is gone the file reads as empty, which gives -1.
    const qsizetype close = stat.lastIndexOf(')');
    ASSERT_GT(close, 0) << "the opener has ended";
    const char state = stat.size() > close + 2 ? stat.at(close + 2) : '?';
    EXPECT_TRUE(state != 'Z' && state != 'X') << "the opener has ended: " << state;
    ::kill(pid, SIGTERM);
}

} // namespace filterruns
