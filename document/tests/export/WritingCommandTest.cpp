// quillary-document latex and html as a user runs them: a generated book written into a
// folder and compiled there, and written as a page, by another process on the test's own
// launcher (found through the socket the test launcher names).
#include "ExportDocument.h"

#include <document/model/Book.h>
#include <document/testing/ContentFixtures.h>
#include <document/testing/DocumentFixture.h>

#include <platform/core/io/InstallPaths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace documenttest;

namespace {

// A status of -1 stands for a process that did not finish in time or did not exit normally. After
// a timeout the errors stay empty.
struct Outcome
{
    int status = -1;
    QString errors;
};

// Puts the connection arguments between the subcommand and the rest: {"html", "--book", "7", page}
// becomes html, --password-file, the file, the database, _SYSTEM, --book, 7, page.
Outcome run(const QString &folder, const QStringList &arguments)
{
    const QString passwordFile = QDir(folder).filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    // Created by the first call in a folder and reused by later ones.
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    QStringList args{arguments.first(), QStringLiteral("--password-file"), passwordFile,
                     livetest::DatabaseName, QStringLiteral("_SYSTEM")};
    args << arguments.mid(1);
    QProcess process;
    process.start(QStringLiteral(QUILLARY_BINARY_DIR "/bin/quillary-document"), args);
    Outcome result;
    // The limit is in milliseconds, five minutes, since one call may include several TeX runs. A
    // program that cannot be started also ends here with -1.
    if (!process.waitForFinished(300000))
        return result;
    // The exit code means nothing after a crash, so -1 replaces it.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

class WritingCommands : public LiveDocuments
{
};

} // namespace

TEST_F(WritingCommands, BookWrittenAndCompiled)
{
    Id key;
    {
        Context context(model);
        documenttesting::GeneratedContent content;
        auto book = documenttesting::makeContentBook(*context, 3, 6, &content);
        ASSERT_TRUE(book);
        exporttest::addExportConstructs(*context, content.sections);
        // The other process sees only what is in the database, so the save must come before it
        // runs. The key is kept outside the block because the context ends with it.
        context->saveChanges();
        key = book->primaryKey();
    }
    QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/command-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString keyText = core::textOf(key);
    for (const bool postScript : {false, true}) {
        // Each kind gets its own folder, so files left by the PDF run cannot satisfy the checks of
        // the PostScript run.
        const QString out = dir.filePath(postScript ? QStringLiteral("ps") : QStringLiteral("pdf"));
        QStringList args{QStringLiteral("latex"), QStringLiteral("--book"), keyText, out,
                         QStringLiteral("--run")};
        if (postScript)
            args << QStringLiteral("--postscript") << QStringLiteral("--style")
                 << QStringLiteral("plain");
        const Outcome written = run(dir.path(), args);
        EXPECT_EQ(written.status, 0) << written.errors.toStdString();
        // The size of a missing file is 0, so this checks both that the output exists and that it
        // holds something.
        EXPECT_GT(QFileInfo(QDir(out).filePath(postScript ? QStringLiteral("output.ps")
                                                          : QStringLiteral("output.pdf")))
                      .size(),
                  0);
        EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(
            postScript ? QStringLiteral("figure0.eps") : QStringLiteral("figure0.pdf"))));
        EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("output.bib"))));
    }
    const QString page = dir.filePath(QStringLiteral("page"));
    const Outcome written =
        run(dir.path(), {QStringLiteral("html"), QStringLiteral("--book"), keyText, page});
    EXPECT_EQ(written.status, 0) << written.errors.toStdString();
    QFile index(QDir(page).filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray html = index.readAll();
    EXPECT_TRUE(html.contains("<h1>")) << html.left(300).toStdString();
    // The page names its image relative to itself, and the next check finds that file beside
    // index.html.
    EXPECT_TRUE(html.contains("<img src=\"./figure0.png\">"));
    EXPECT_GT(QFileInfo(QDir(page).filePath(QStringLiteral("figure0.png"))).size(), 0);

    // Usage errors and a key that names nothing.
    EXPECT_EQ(run(dir.path(), {QStringLiteral("latex"), keyText}).status, 2);
    EXPECT_EQ(run(dir.path(), {QStringLiteral("html"), QStringLiteral("--book"),
                               QStringLiteral("999999"), page})
                  .status,
              1);
}
