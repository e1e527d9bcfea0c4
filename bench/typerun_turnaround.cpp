// Typerun's turnaround beside pdflatex started directly, on one LaTeX file of about 150 pages of
// text and formulas made first: the direct run is a task in the file's folder whose output is
// read to its end; the Typerun job is served by the gate harness in this process, its filter
// running pdflatex once in exactly that way. Launch to exit, in turns, the PDF removed before
// each run. Prints both medians and the ratio against its target.
#include <QByteArray>

#include "Ratios.h"

#include <tools/testing/JobDictionaries.h>
#include <tools/testing/JobGate.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/io/Task.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// An odd number makes the median a time that was really measured, the eighth of fifteen.
constexpr int Turns = 15;
constexpr double Target = 1.3;

// The forced page break after each section gives at least 150 pages. Nothing refers to another
// page, so one pdflatex run is enough. The formulas vary with the loop: paragraph 0 states that
// the integral of x^1 from 0 to 1 is 1/2.
QByteArray paper()
{
    QByteArray tex = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n";
    for (int page = 1; page <= 150; ++page) {
        tex += "\\section{Section " + QByteArray::number(page) + "}\n";
        for (int paragraph = 0; paragraph < 3; ++paragraph) {
            for (int sentence = 0; sentence < 6; ++sentence)
                tex += "The sum of the first $n$ odd numbers is $n^2$, and the integral of "
                       "$x^{" +
                       QByteArray::number(sentence + 1) + "}$ grows like $x^{" +
                       QByteArray::number(sentence + 2) + "}$. ";
            tex += "\n\\begin{equation}\n\\int_0^1 x^{" + QByteArray::number(paragraph + 1) +
                   "}\\,dx = \\frac{1}{" + QByteArray::number(paragraph + 2) +
                   "} \\qquad \\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\n\\end{equation}\n\n";
        }
        tex += "\\newpage\n";
    }
    return tex + "\\end{document}\n";
}

// The environment both runs give pdflatex.
core::Ref<core::Dictionary> texEnvironment()
{
    // Starting from the process's own environment keeps PATH and the like. The four settings
    // override inherited ones: the first two put TeX's file access in its paranoid mode, the
    // others make its editor command do nothing. They must stay equal to run.environment in main,
    // or the two runs differ in more than Typerun.
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    system.insert(QStringLiteral("openin_any"), QStringLiteral("p"));
    system.insert(QStringLiteral("openout_any"), QStringLiteral("p"));
    system.insert(QStringLiteral("TEXEDIT"), QStringLiteral("true"));
    system.insert(QStringLiteral("MFEDIT"), QStringLiteral("true"));
    auto environment = core::MutableDictionary::with();
    for (const QString &name : system.keys())
        environment->setObjectForKey(core::str(system.value(name)), name);
    return environment;
}

// The clock starts before the task is set up, so building the environment and launching count as
// well. The result is in milliseconds.
double directRun(const QString &pdflatex, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    auto task = core::make<core::Task>();
    task->setLaunchPath(pdflatex);
    task->setArguments({QStringLiteral("-no-shell-escape"),
                        QStringLiteral("-interaction=nonstopmode"), QStringLiteral("./paper")});
    task->setCurrentDirectoryPath(folder);
    task->setEnvironment(texEnvironment());
    // With the null device as input, a question from TeX meets the end of the file instead of
    // waiting for an answer.
    task->setStandardInput(core::Id(core::FileHandle::fileHandleWithNullDevice()));
    auto pipe = core::Pipe::pipe();
    task->setStandardOutput(core::Id(pipe));
    task->launch();
    // Empty data marks the end of the output. Reading has to come before waitUntilExit: pdflatex
    // would block on a full pipe and never exit.
    while (pipe->fileHandleForReading()->availableData()->length() > 0) {
    }
    task->waitUntilExit();
    return clock.nsecsElapsed() / 1e6;
}

// The clock stops before the transcript is searched. Success needs both exit status 0 and pdfTeX's
// own line naming the PDF, and ok is overwritten by each call.
double typerunRun(const jobgate::JobRun &run, bool *ok)
{
    QElapsedTimer clock;
    clock.start();
    const jobgate::JobOutcome outcome = jobgate::runJob(run);
    const double ms = clock.nsecsElapsed() / 1e6;
    *ok = outcome.status == 0 &&
          outcome.transcript.contains(QStringLiteral("Output written on paper.pdf"));
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    bench::findBundlesInBuildTree();
    QCoreApplication application(argc, argv);
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    QTemporaryDir folder;
    if (pdflatex.isEmpty() || !folder.isValid()) {
        std::fputs("typerun_turnaround: pdflatex or a temporary folder is missing\n", stderr);
        return 1;
    }
    const QString tex = folder.filePath(QStringLiteral("paper.tex"));
    const QString pdf = folder.filePath(QStringLiteral("paper.pdf"));
    const QString filter = folder.filePath(QStringLiteral("runPdflatex"));
    {
        // The block closes both files at its end. That flushes them to disk, and the script could
        // not be started while it is still open for writing.
        QFile file(tex);
        file.open(QIODevice::WriteOnly);
        file.write(paper());
        QFile script(filter);
        script.open(QIODevice::WriteOnly);
        // exec replaces the shell with pdflatex, so no extra process stays in between and the exit
        // status is that of pdflatex. The options are the same as in directRun.
        script.write("#!/bin/sh\nexec \"" + pdflatex.toUtf8() +
                     "\" -no-shell-escape -interaction=nonstopmode \"./$1\"\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    jobgate::JobRun run;
    run.tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../Typerun");
    auto job = jobgate::typerunJob(tex, QStringLiteral("pdflatex once"), false);
    // The job gets a filter list with a single entry, the script written above, under the same
    // name that was passed to typerunJob. The two names have to be changed together.
    jobgate::applyOverrides(
        *job, *core::Dictionary::with(
                  {{QStringLiteral("userDefaults"),
                    core::Id(core::Dictionary::with(
                        {{QStringLiteral("filters"),
                          core::Id(core::Array::with({core::Id(core::Dictionary::with(
                              {{QStringLiteral("name"), core::str(QStringLiteral("pdflatex once"))},
                               {QStringLiteral("path"), core::str(filter)},
                               {QStringLiteral("kind"), core::num(0)}}))}))}}))}}));
    run.job = job;
    run.environment = {{QStringLiteral("openin_any"), QStringLiteral("p")},
                       {QStringLiteral("openout_any"), QStringLiteral("p")},
                       {QStringLiteral("TEXEDIT"), QStringLiteral("true")},
                       {QStringLiteral("MFEDIT"), QStringLiteral("true")}};

    // One run of each first, so that both find TeX's files in the page cache.
    bool ok = true;
    directRun(pdflatex, folder.path());
    typerunRun(run, &ok);
    if (!ok || !QFile::exists(pdf)) {
        std::fputs("typerun_turnaround: the Typerun job made no PDF\n", stderr);
        return 1;
    }
    std::vector<double> direct, typerun;
    for (int turn = 0; turn < Turns; ++turn) {
        // Both run functions keep their own clocks, so removing the PDF is not timed. Taking turns
        // spreads a slow spell of the machine over both lists.
        QFile::remove(pdf);
        direct.push_back(directRun(pdflatex, folder.path()));
        QFile::remove(pdf);
        typerun.push_back(typerunRun(run, &ok));
        // A failed job may end early, and its short time would pull the median down, so no figures
        // are printed at all.
        if (!ok)
            return 1;
    }
    const double d = median(direct);
    const double t = median(typerun);
    std::printf("pdflatex directly: median %.1f ms over %d runs\n", d, Turns);
    std::printf("Typerun job:       median %.1f ms over %d runs\n", t, Turns);
    // With medians of 600 ms and 750 ms the ratio is 1.25 and the target is met. A missed target
    // is only printed; the exit status stays 0.
    std::printf("Typerun turnaround: %.2f x the direct run (target: at most %.1f x) %s\n", t / d,
                Target, t / d <= Target ? "met" : "MISSED");
    return 0;
}
