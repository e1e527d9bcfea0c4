// The Typerun window: opened by the file manager's route, its filters and job dictionary, its
// own end, and the real Typerun run through it (with a stand-in filter, and with pdflatex).
#include "JobsTesting.h"

#include <app/application/Controller.h>
#include <app/jobs/TyperunController.h>

#include <document/settings/FBUserDefaults.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/values/Number.h>

#include <tests/support/Printers.h>
#include <tests/support/ScopedEnv.h>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace jobstesting;

namespace {

// Sets the "filters" setting for the scope.
class FiltersSetting
{
public:
    explicit FiltersSetting(const core::Id &filters)
        : _old(tessaline::FBUserDefaults::standardUserDefaults()->objectForKey(
              QStringLiteral("filters")))
    {
        tessaline::FBUserDefaults::standardUserDefaults()->setObjectForKey(
            filters, QStringLiteral("filters"));
    }
    ~FiltersSetting()
    {
        tessaline::FBUserDefaults::standardUserDefaults()->setObjectForKey(
            _old, QStringLiteral("filters"));
    }
    FiltersSetting(const FiltersSetting &) = delete;
    FiltersSetting &operator=(const FiltersSetting &) = delete;

private:
    core::Id _old;
};

core::Id filter(const QString &name, const QString &path)
{
    return core::Id(core::Dictionary::with({{QStringLiteral("name"), core::str(name)},
                                            {QStringLiteral("path"), core::str(path)},
                                            {QStringLiteral("kind"), core::num(0)}}));
}

QString writeFile(const QString &path, const QByteArray &text, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

// The Typerun window that the file manager's route opened for the file; nil when none.
core::Ref<quillary::TyperunController> openedFromFileManager(const QString &path)
{
    apptesting::startApplication();
    EXPECT_TRUE(ui::Application::sharedApplication()->openFile(path));
    ui::testing::drainRunLoop();
    const core::Ref<core::Array> windows = ui::Application::sharedApplication()->windows();
    for (const core::Id &entry : *windows) {
        auto window = core::cast<ui::Window>(entry);
        auto controller =
            window ? dynamic_cast<quillary::TyperunController *>(window->delegate()) : nullptr;
        if (controller && controller->path() == path && window->isVisible())
            return core::Ref<quillary::TyperunController>(controller);
    }
    return {};
}

QString dictionaryKeys(const core::Ref<core::Dictionary> &dictionary)
{
    QStringList keys;
    for (const auto &entry : *dictionary)
        keys << core::textOf(entry.key);
    return keys.join(u',');
}

} // namespace

// Opened from the file manager: no session, titled with the file, the filters sorted, the job
// dictionary in its order; closing lets the controller go after the current event.
TEST(TyperunController, OpenedForATeXFileFromTheFileManager)
{
    QTemporaryDir folder;
    const QString path = writeFile(folder.filePath(QStringLiteral("paper.tex")), "\\relax\n");
    const FiltersSetting filters(
        core::Id(core::Array::with({filter(QStringLiteral("b"), QStringLiteral("/b")),
                                    filter(QStringLiteral("B"), QStringLiteral("/B")),
                                    filter(QStringLiteral("a"), QStringLiteral("/a"))})));
    core::Ref<quillary::TyperunController> window = openedFromFileManager(path);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->connectionController());
    EXPECT_FALSE(window->editingContext());
    EXPECT_EQ(window->mainWin()->title(),
              QStringLiteral("paper.tex \u2014 ") + QFileInfo(path).absolutePath());
    EXPECT_EQ(window->filterPopUp()->itemTitles(),
              (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));

    window->filterPopUp()->selectItemWithTitle(QStringLiteral("a"));
    window->makeIndexButton()->performClick(nullptr);
    const core::Ref<core::Dictionary> job = window->userInfo();
    EXPECT_EQ(dictionaryKeys(job),
              QStringLiteral("userDefaults,processResource,makeIndex,filter,path"));
    EXPECT_TRUE(job->objectForKey(QStringLiteral("userDefaults"))
                    ->isEqual(tessaline::FBUserDefaults::standardUserDefaults()
                                  ->dictionaryRepresentation()
                                  .get()));
    EXPECT_EQ(core::textOf(job->objectForKey(QStringLiteral("processResource"))),
              QStringLiteral("Typerun"));
    EXPECT_TRUE(job->objectForKey(QStringLiteral("makeIndex"))->isEqual(core::num(1).get()));
    EXPECT_EQ(core::textOf(job->objectForKey(QStringLiteral("filter"))), QStringLiteral("a"));
    EXPECT_EQ(core::textOf(job->objectForKey(QStringLiteral("path"))), path);
    ui::testing::snapshot(window->mainWin(), QStringLiteral("quillary_typerun"));

    // Held by the test and by itself; the window base's pending performs are no part of it.
    core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(window.get());
    EXPECT_EQ(window->retainCount(), 2);
    window->mainWin()->close();
    EXPECT_GE(window->retainCount(), 2); // until the current event ends
    ui::testing::drainRunLoop();
    EXPECT_EQ(window->retainCount(), 1);
}

// Without filters the pop-up is empty and the job has no "filter".
TEST(TyperunController, NoFiltersLeaveTheFilterOut)
{
    QTemporaryDir folder;
    const QString path = writeFile(folder.filePath(QStringLiteral("paper.tex")), "\\relax\n");
    const FiltersSetting filters(core::Id(core::Array::with({})));
    const core::Ref<quillary::TyperunController> window = openedFromFileManager(path);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->filterPopUp()->numberOfItems(), 0);
    EXPECT_EQ(dictionaryKeys(window->userInfo()),
              QStringLiteral("userDefaults,processResource,makeIndex,path"));
    window->mainWin()->close();
    ui::testing::drainRunLoop();
}

// Start runs the real Typerun at once over the window's file, with the chosen filter (a
// stand-in that names its argument and folder); closing the window of a running job ends it.
TEST(TyperunController, StartRunsTyperunWithTheChosenFilter)
{
    QTemporaryDir folder;
    const QString path = writeFile(folder.filePath(QStringLiteral("paper.tex")), "\\relax\n");
    const QString standIn = writeFile(folder.filePath(QStringLiteral("standIn")),
                                      "#!/bin/sh\necho \"stand-in $1 in $(pwd)\"\n", true);
    const QString waiting = writeFile(folder.filePath(QStringLiteral("waiting")),
                                      "#!/bin/sh\necho waiting\nread answer\n", true);
    const FiltersSetting filters(
        core::Id(core::Array::with({filter(QStringLiteral("Stand-in"), standIn),
                                    filter(QStringLiteral("Waiting"), waiting)})));
    const PortRange range(freePort(), 0xFFFF);
    {
        const core::Ref<quillary::TyperunController> window = openedFromFileManager(path);
        ASSERT_TRUE(window);
        window->filterPopUp()->selectItemWithTitle(QStringLiteral("Stand-in"));
        window->button()->performClick(nullptr);
        EXPECT_TRUE(window->isRunning());
        EXPECT_TRUE(waitUntil([&] { return !window->isRunning(); }));
        EXPECT_EQ(logOf(*window), quillary::localizedString(QStringLiteral("CompilingLaTeX")) +
                                      QStringLiteral("\nstand-in paper in ") +
                                      QDir(folder.path()).canonicalPath() + u'\n' + doneText());
        window->mainWin()->close();
        ui::testing::drainRunLoop();
    }
    core::Ref<quillary::TyperunController> window = openedFromFileManager(path);
    ASSERT_TRUE(window);
    window->filterPopUp()->selectItemWithTitle(QStringLiteral("Waiting"));
    window->button()->performClick(nullptr);
    ASSERT_TRUE(waitUntil([&] { return logOf(*window).endsWith(QStringLiteral("waiting\n")); }));
    const pid_t pid = window->task()->processIdentifier();
    window->mainWin()->close();
    window = nullptr;
    ui::testing::drainRunLoop();
    EXPECT_TRUE(waitUntil([&] { return processEnded(pid); }));
}

// The user's journey: a small paper run through the real Typerun and pdflatex with the
// factory filter gives its PDF beside it. No viewer opens: there is no desktop session.
TEST(TyperunController, RealTyperunMakesThePDF)
{
    const ScopedEnv display("DISPLAY", QByteArray());
    const ScopedEnv wayland("WAYLAND_DISPLAY", QByteArray());
    QTemporaryDir folder;
    const QString path = writeFile(folder.filePath(QStringLiteral("paper.tex")),
                                   "\\documentclass{article}\n\\begin{document}\n"
                                   "A small paper: $e^{i\\pi}+1=0$.\n\\end{document}\n");
    const PortRange range(freePort(), 0xFFFF);
    const core::Ref<quillary::TyperunController> window = openedFromFileManager(path);
    ASSERT_TRUE(window);
    window->filterPopUp()->selectItemWithTitle(QStringLiteral("Generate PDF and open"));
    ASSERT_EQ(window->filterPopUp()->titleOfSelectedItem(),
              QStringLiteral("Generate PDF and open"));
    window->button()->performClick(nullptr);
    EXPECT_TRUE(waitUntil([&] { return !window->isRunning(); })) << logOf(*window).toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("paper.pdf"))))
        << logOf(*window).toStdString();
    EXPECT_TRUE(logOf(*window).endsWith(doneText()));
    EXPECT_TRUE(logOf(*window).contains(QStringLiteral("Output written on")))
        << logOf(*window).toStdString();
    // Many screens of TeX's output: the log shows its end.
    ui::testing::snapshot(window->mainWin(), QStringLiteral("quillary_typerun_pdflatex"));
    window->mainWin()->close();
    ui::testing::drainRunLoop();
}
