/*
 * Runs the open and save panels against scripted answers and checks the button code, the chosen
 * paths and the titles the script recorded.
 */
#include <platform/ui/app/OpenPanel.h>
#include <platform/ui/app/SavePanel.h>
#include <platform/ui/testing/Harness.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QDir>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

TEST(FilePanel, OpenAndSavePanelsAnswerWhatWasChosen)
{
    const QString folder = QDir::tempPath();
    auto open = OpenPanel::openPanel();
    open->setTitle(QStringLiteral("Import"));
    open->setAllowsMultipleSelection(true);
    // The script holds four answers, used up in order: two by the open panel and two by the save
    // panel. A run added in between would shift the later answers.
    PanelScript script;
    script.choose({folder + QStringLiteral("/a.bib"), folder + QStringLiteral("/b.bib")})
        .cancel()
        .choose({folder + QStringLiteral("/paper")})
        .choose({folder + QStringLiteral("/paper.qytex")});
    ASSERT_EQ(open->runModalForDirectoryFileTypes(folder, {}, {QStringLiteral("bib")}), OKButton);
    const auto names = open->filenames();
    ASSERT_EQ(names->count(), 2);
    EXPECT_EQ(names->objectAtIndex(1)->description(), folder + QStringLiteral("/b.bib"));
    EXPECT_EQ(open->filename(), folder + QStringLiteral("/a.bib"));
    EXPECT_EQ(open->runModalForTypes({QStringLiteral("bib")}), CancelButton);
    // Cancelling drops the two names of the run before.
    EXPECT_EQ(open->filenames()->count(), 0);

    // The chosen name gets the required extension, once.
    auto save = SavePanel::savePanel();
    save->setRequiredFileType(QStringLiteral("qytex"));
    save->setPrompt(QStringLiteral("Export"));
    ASSERT_EQ(save->runModalForDirectoryFile(folder, QStringLiteral("paper")), OKButton);
    EXPECT_EQ(save->filename(), folder + QStringLiteral("/paper.qytex"));
    // This answer already ends in .qytex, so the result must not become paper.qytex.qytex.
    ASSERT_EQ(save->runModalForDirectoryFile(folder, {}), OKButton);
    EXPECT_EQ(save->filename(), folder + QStringLiteral("/paper.qytex"));
    // One entry for each run: the open panel's title twice, then two empty strings, because the
    // save panel was given a prompt but no title.
    EXPECT_EQ(script.answered(), (QStringList{QStringLiteral("Import"), QStringLiteral("Import"),
                                              QString(), QString()}));
}
