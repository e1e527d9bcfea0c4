// A Lexwrite job for the generated book of 30 chapters and 300 sections (PDF figures, so nothing
// is converted) beside the same book written directly by the document library in this process:
// a fresh editing context (login included), the sections in "sortIndex" order, each one's text
// for level 1 with its title written as LaTeX through the test generator, the texts written to
// one file. The job (table of contents and bibliography on, no filter run) is served by the gate
// harness, from launch to exit. Also the tool's peak resident memory for that book beside a
// 30-section book: one section at a time keeps it flat.
#include <QByteArray>

#include "Ratios.h"

#include <tools/testing/JobDictionaries.h>
#include <tools/testing/JobGate.h>

#include <document/export/NSAttributedStringTessalineLaTeX.h>
#include <document/model/Book.h>
#include <document/model/Section.h>
#include <document/testing/ContentFixtures.h>
#include <document/testing/DocumentDatabase.h>
#include <document/testing/RecordingGenerator.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObjectID.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Turns one stored book into LaTeX in two ways and prints how their times compare, and how the
// tool's memory grows with the size of the book. main creates the database, saves a small and a
// large book and hands on their primary keys, so both sides fetch the book themselves. Each turn
// runs directWrite in this process and then lexwriteJob, which starts the tool through the script
// from measuredTool and reads back the memory figure the script leaves in a file. The books must
// be saved before the first run, and the temporary folder must outlive the last.
const QString Database = QStringLiteral("Bench");
constexpr double TimeTarget = 1.5;
constexpr double MemoryTarget = 1.5;
constexpr int Turns = 3;

// Sorts its own copy and takes the element at size / 2, so the caller's order is untouched. Times
// of 410, 395 and 520 sort to 395, 410, 520, and index 3 / 2 = 1 gives 410. An even count would
// give the upper of the two middle values; the list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Gives an empty list when the key holds no array. The objects need a number under "sortIndex",
// because the comparison reads it from both sides.
std::vector<core::Ref<keelstone::FBObject>> sortedByIndex(keelstone::FBObject &owner,
                                                          const QString &key)
{
    std::vector<core::Ref<keelstone::FBObject>> out;
    if (const auto held = core::cast<core::Array>(owner.valueForKey(key)))
        for (const core::Id &each : *held)
            out.push_back(core::cast<keelstone::FBObject>(each));
    const auto index = [](const core::Ref<keelstone::FBObject> &o) {
        return core::cast<core::Number>(o->valueForKey(QStringLiteral("sortIndex")))
            ->longLongValue();
    };
    // The stable sort leaves objects with equal indexes in the order the array gave them.
    std::stable_sort(out.begin(), out.end(),
                     [&](const auto &a, const auto &b) { return index(a) < index(b); });
    return out;
}

// Returns milliseconds. The clock runs from before the context is created until after it is shut
// down, so loading the book and closing the file count as well.
double directWrite(const core::Ref<keelstone::FBModel> &model, const core::Id &key,
                   const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    auto context = keelstone::FBEditingContext::createEditingContextForModel(model);
    auto book = context->objectWithPrimaryKeyEntityName(key, QStringLiteral("Book"));
    // One generator serves the whole book, so its setup is paid once per run and not once per
    // section.
    documenttesting::RecordingGenerator generator(QStringLiteral("plain"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (const auto &chapter : sortedByIndex(*book, QStringLiteral("chapters")))
        for (const auto &row : sortedByIndex(*chapter, QStringLiteral("chapter_sections"))) {
            // The order comes from the "sortIndex" of the linking row, not from the section, which
            // is reached only here through the row.
            auto section =
                core::cast<tessaline::Section>(row->valueForKey(QStringLiteral("section")));
            auto text =
                section->attributedStringForLevelIncludeTitlePropertyObserver(1, true, nullptr);
            file.write(tessaline::latexRepresentationWithLaTeXGenerator(*text, generator).toUtf8());
        }
    file.close();
    context->shutdown();
    return clock.nsecsElapsed() / 1e6;
}

// The tool run through GNU time, which waits for it with wait4 and writes its own peak resident
// memory (KiB) to `peakFile`: the benchmark's other children (the launcher's helpers) stay out
// of the figure.
QString measuredTool(const QString &folder, const QString &peakFile)
{
    // The script is written into the caller's folder and must stay there as long as jobs use the
    // returned path.
    const QString wrapper = folder + QStringLiteral("/Lexwrite-measured");
    QFile script(wrapper);
    script.open(QIODevice::WriteOnly);
    // exec replaces the shell, so no extra shell process stays between the launcher and time, and
    // "$@" hands the job's arguments on unchanged. The tool is looked up one directory above this
    // program, which needs the application object to exist already.
    script.write(
        "#!/bin/sh\nexec /usr/bin/time -f %M -o '" + peakFile.toUtf8() + "' '" +
        (QCoreApplication::applicationDirPath() + QStringLiteral("/../Lexwrite")).toUtf8() +
        "' \"$@\"\n");
    script.close();
    // The file is created without the execute bit, and the launcher could not start it as a
    // program without this.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return wrapper;
}

// The job's time; `peak` becomes the larger of itself and the tool's peak resident memory (KiB).
double lexwriteJob(const core::Ref<keelstone::FBModel> &model, int key, const QString &path,
                   const QString &tool, const QString &peakFile, long *peak, bool *ok)
{
    // The whole job, with the archived model, is put together before the clock starts, so this
    // preparation is not charged to the tool.
    auto job = core::MutableDictionary::with();
    job->setObjectForKey(core::Id(jobgate::factoryUserDefaults()), QStringLiteral("userDefaults"));
    job->setObjectForKey(core::Id(jobgate::archivedModel(model)), QStringLiteral("model"));
    job->setObjectForKey(core::Id(jobgate::objectIDFor(*model, QStringLiteral("Book"), key)),
                         QStringLiteral("objectID"));
    job->setObjectForKey(core::str(path), QStringLiteral("latexPath"));
    job->setObjectForKey(core::str(QStringLiteral("Generate PDF and open")),
                         QStringLiteral("filter"));
    job->setObjectForKey(core::str(QStringLiteral("plain")), QStringLiteral("bibliographyStyle"));
    job->setObjectForKey(core::str(QStringLiteral("standard")),
                         QStringLiteral("bibliographyPackage"));
    job->setObjectForKey(core::num(1), QStringLiteral("createTableOfContents"));
    job->setObjectForKey(core::num(1), QStringLiteral("createBibliography"));
    jobgate::JobRun run;
    run.tool = tool;
    run.job = job;
    QElapsedTimer clock;
    clock.start();
    const jobgate::JobOutcome outcome = jobgate::runJob(run);
    const double ms = clock.nsecsElapsed() / 1e6;
    *ok = outcome.status == 0 && outcome.transcript.contains(QStringLiteral("WritingFiles"));
    // The figure can be read only after runJob has returned, since time writes it when the tool
    // ends. A file that can't be opened, or text that isn't a number, gives 0, and the run then
    // counts as failed.
    QFile measured(peakFile);
    const long used =
        measured.open(QIODevice::ReadOnly) ? measured.readAll().trimmed().toLong() : 0;
    *ok = *ok && used > 0;
    *peak = std::max(*peak, used);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so the variable has to be
    // set before that. A value from the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::findBundlesInBuildTree();
    dbclient::testing::TestLauncher launcher;
    auto h = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    if (!launcher.ok() || !h ||
        !h->startDatabaseNamedWithOptions(Database, QStringLiteral("-create"))) {
        std::fputs("lexwrite_book: no database\n", stderr);
        return 1;
    }
    auto model = documenttesting::documentDatabaseModelFor(QStringLiteral("localhost"), Database,
                                                           QStringLiteral("_SYSTEM"), QString());
    auto channel =
        keelstone::FBDatabaseChannel::initWithConnectionDictionary(model->connectionDictionary());
    // An empty result from updateSchema means success; anything else ends the program here.
    if (!channel || !documenttesting::updateSchema(*channel, model).isEmpty()) {
        std::fputs("lexwrite_book: no schema\n", stderr);
        return 1;
    }
    core::Id smallKey, largeKey;
    {
        // Both books have ten sections per chapter, so they differ in length and not in shape. The
        // keys are read before saveChanges, so they must be assigned by the time makeContentBook
        // returns.
        auto making = keelstone::FBEditingContext::createEditingContextForModel(model);
        smallKey = documenttesting::makeContentBook(*making, 3, 30)->primaryKey();
        largeKey = documenttesting::makeContentBook(*making, 30, 300)->primaryKey();
        making->saveChanges();
        making->shutdown();
    }
    // lexwriteJob takes a plain int while directWrite takes the key object, so the keys must fit
    // in an int.
    const auto intKey = [](const core::Id &key) {
        return int(core::cast<core::Number>(key)->longLongValue());
    };
    QTemporaryDir folder;
    bool ok = true;
    long smallPeak = 0, largePeak = 0;
    const QString peakFile = folder.filePath(QStringLiteral("peak"));
    const QString measured = measuredTool(folder.path(), peakFile);
    // Only the memory peak of the small book is used; the returned time is dropped.
    lexwriteJob(model, intKey(smallKey), folder.filePath(QStringLiteral("small")), measured,
                peakFile, &smallPeak, &ok);
    // In turns, medians: on a busy machine contention falls on both sides alike.
    std::vector<double> directTimes, toolTimes;
    // Both sides replace their output file in every turn, and largePeak keeps the highest of the
    // peaks.
    for (int turn = 0; turn < Turns; ++turn) {
        directTimes.push_back(
            directWrite(model, largeKey, folder.filePath(QStringLiteral("direct.tex"))));
        toolTimes.push_back(lexwriteJob(model, intKey(largeKey),
                                        folder.filePath(QStringLiteral("large")), measured,
                                        peakFile, &largePeak, &ok));
    }
    const double direct = median(directTimes);
    const double tool = median(toolTimes);
    if (!ok) {
        std::fputs("lexwrite_book: the job failed\n", stderr);
        return 1;
    }
    std::printf("direct writing, 300 sections: median %.1f ms of %d\n", direct, Turns);
    std::printf("Lexwrite job, 300 sections:   median %.1f ms of %d\n", tool, Turns);
    // With 400 ms direct and 580 ms for the tool the ratio is 1.45, which meets the target of 1.5;
    // 620 ms would give 1.55 and miss it.
    std::printf("Lexwrite: %.2f x the direct writing (target: at most %.1f x) %s\n", tool / direct,
                TimeTarget, tool / direct <= TimeTarget ? "met" : "MISSED");
    std::printf("peak memory: %ld KiB for 300 sections, %ld KiB for 30: %.2f x (target: at most "
                "%.1f x) %s\n",
                largePeak, smallPeak, double(largePeak) / double(smallPeak), MemoryTarget,
                double(largePeak) / double(smallPeak) <= MemoryTarget ? "met" : "MISSED");
    // A missed target shows in the printed text alone and leaves the exit status at 0.
    return 0;
}
