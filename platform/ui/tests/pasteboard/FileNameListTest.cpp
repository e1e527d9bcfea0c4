/*
 * Checks the conversion between file URL lists and local paths in both directions. A table of
 * hand-written lists fixes which lines become paths, a written list must read back unchanged, and
 * damaged copies may lose entries but never yield a relative path or one holding a zero character.
 */
#include <platform/ui/pasteboard/FileNameList.h>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/Printers.h>

using namespace ui;

// Only files of this machine become paths: URLs of other hosts and schemes are left out,
// never turned into a local path that would then be copied or converted.
TEST(FileNameList, OnlyLocalFileUrlsBecomePaths)
{
    struct Case
    {
        const char *list;
        QStringList paths;
    };
    // The last row has no line end, so a final unterminated line still counts. In the mixed row
    // one unusable line does not spoil its neighbours: three lines in, one path out.
    const Case cases[] = {
        {"file:///tmp/a.tex\r\n", {"/tmp/a.tex"}},
        {"file://localhost/tmp/b.tex\r\nfile://LOCALHOST/tmp/c\n", {"/tmp/b.tex", "/tmp/c"}},
        {"http://example.org/etc/passwd\r\nfile://otherhost/etc/passwd\r\n", {}},
        {"http://example.org/x\r\nfile:///tmp/keep\r\nfile://otherhost/x\r\n", {"/tmp/keep"}},
        {"# comment\r\n\r\nfile:///tmp/with%20blank\r\n", {"/tmp/with blank"}},
        {"FILE:///tmp/upper\r\n", {"/tmp/upper"}},
        {"file:relative/x\r\nfile:///tmp/nul%00x\r\n/tmp/plain\r\nsmb://host/share\r\n", {}},
        {"file:///tmp/%C3%9Cbung.tex", {QStringLiteral("/tmp/Übung.tex")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readFileNameList(c.list), c.paths) << c.list;
}

TEST(FileNameList, WrittenListsReadBack)
{
    // The characters "#", "?" and "%" mean something in a URL, so the writer must escape them. An
    // unescaped "%20" in a file name would come back as a blank.
    const QStringList paths{"/a b/c#d?.tex", QStringLiteral("/tmp/Übung%20.pdf"), "/x"};
    const QByteArray list = writeFileNameList(paths);
    EXPECT_TRUE(list.endsWith("\r\n"));
    EXPECT_EQ(readFileNameList(list), paths);
}

TEST(FileNameList, DamagedListsGiveOnlyAbsolutePaths)
{
    const QByteArray good =
        writeFileNameList({"/tmp/one file.tex", QStringLiteral("/home/ü/two.pdf")}) +
        "file://localhost/x\r\nhttp://h/y\r\n";
    forEachDamagedCopy(good, [](const QByteArray &bad) {
        for (const QString &path : readFileNameList(bad)) {
            EXPECT_TRUE(path.startsWith(u'/'));
            EXPECT_FALSE(path.contains(QChar(0)));
        }
    });
}
