// quillary-document's folder commands as a user runs them: a directory imported by one
// process and exported by another gives the same tree.
#include <document/testing/DocumentFixture.h>

#include "FolderTrees.h"

#include <QProcess>

using namespace foldertest;

namespace {

// Runs the built quillary-document binary once per command, each in a process of its own, and
// judges it by exit status and printed text. The test writes a source directory, imports it, takes
// the folder's key from the printed line and hands it to the export, whose result is compared with
// the source. It needs the fixture's database, which is where the second process finds what the
// first one stored.
struct Outcome
{
    int status = -1;
    QString out, errors;
};

// A status of -1 covers a program that did not start, ran over five minutes or crashed, so it
// cannot be mistaken for the 0 or 1 the test expects. In the first two cases both texts stay
// empty.
Outcome run(const QString &command, const QStringList &arguments, const QString &passwordFile)
{
    QProcess process;
    process.start(QStringLiteral(QUILLARY_BINARY_DIR "/bin/quillary-document"),
                  QStringList{command, QStringLiteral("--password-file"), passwordFile,
                              livetest::DatabaseName, QStringLiteral("_SYSTEM")} +
                      arguments);
    Outcome result;
    if (!process.waitForFinished(300000))
        return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

TEST(FolderTool, ImportAndExportGiveTheSameTree)
{
    ASSERT_TRUE(livetest::live().created);
    const auto work = scratch();
    const QString password = work->filePath(QStringLiteral("password"));
    put(password, QByteArray());
    const QString source = work->filePath(QStringLiteral("Sources"));
    put(source + QStringLiteral("/paper.tex"), "\\documentclass{article}\nGröße\n");
    put(source + QStringLiteral("/refs.bib"), "@book{k, title={T}}\n");
    put(source + QStringLiteral("/main.c"), "int main(void) { return 0; }\n");
    // The length is given because the data holds a NUL: 9 bytes of header line and 3 binary ones
    // make 12, while a plain literal would end after the 9th.
    put(source + QStringLiteral("/figure.pdf"), QByteArray("%PDF-1.4\n\x00\x01\xfe", 12));
    put(source + QStringLiteral("/empty.h"), QByteArray());
    put(source + QStringLiteral("/empty.log"), QByteArray());
    put(source + QStringLiteral("/plots/one.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    put(source + QStringLiteral("/plots/data/points.csv"), "1,2\n3,4\n");

    const Outcome imported = run(QStringLiteral("folder-import"), {source}, password);
    ASSERT_EQ(imported.status, 0) << imported.errors.toStdString();
    ASSERT_TRUE(imported.out.startsWith(QStringLiteral("Folder "))) << imported.out.toStdString();
    // The output is already trimmed, so "Folder 17" leaves just "17".
    const QString key = imported.out.section(u' ', 1);

    // Nothing creates "out" beforehand, so the export has to make the parent directory as well.
    const QString target = work->filePath(QStringLiteral("out/Sources"));
    const Outcome exported = run(QStringLiteral("folder-export"), {key, target}, password);
    ASSERT_EQ(exported.status, 0) << exported.errors.toStdString();
    // Files below the top level, such as plots/one.eps, must also get back their modification
    // time.
    EXPECT_EQ(tree(target), tree(source));

    // Errors: no such folder, no such directory.
    EXPECT_EQ(
        run(QStringLiteral("folder-export"), {QStringLiteral("999999"), target}, password).status,
        1);
    EXPECT_EQ(
        run(QStringLiteral("folder-import"), {work->filePath(QStringLiteral("missing"))}, password)
            .status,
        1);
}
