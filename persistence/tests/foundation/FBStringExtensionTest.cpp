#include <persistence/foundation/FBDataExtension.h>
#include <persistence/foundation/FBStringExtension.h>

#include "Printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace keelstone;

TEST(FBStringExtension, ReplacingAndCounting)
{
    struct Case
    {
        const char *in, *search, *replacement, *out;
        int count;
    } cases[] = {
        {"abc", "b", "bb", "abbc", 1},
        {"abc", "x", "y", "abc", 0},
        {"aaaa", "aa", "a", "aa", 2},
        {"aaa", "aa", "", "a", 1},
        {"it's", "'", "''", "it''s", 1},
        {"abc", "", "x", "abc", 0},
        {"", "a", "b", "", 0},
    };
    for (const Case &c : cases) {
        const QString in = QString::fromUtf8(c.in), search = QString::fromUtf8(c.search);
        EXPECT_EQ(stringAfterReplacingAllOccurancesOfString(in, search, QString::fromUtf8(c.replacement)),
                  QString::fromUtf8(c.out))
            << c.in << " / " << c.search;
        EXPECT_EQ(numberOfOccurancesOfString(in, search), c.count) << c.in << " / " << c.search;
    }
    EXPECT_EQ(stringAfterRemovingAllOccurancesOfString(QStringLiteral("a-b-c"), QStringLiteral("-")),
              QStringLiteral("abc"));
}

TEST(FBStringExtension, SmallOperations)
{
    EXPECT_EQ(stringWithCharacter(u'é'), QStringLiteral("é"));
    EXPECT_EQ(stringByChaining(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    EXPECT_EQ(stringByChaining(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(stringByChaining(QStringLiteral("ab"), -1), QString());
    EXPECT_EQ(stringAfterRemovingFirstCharacter(QStringLiteral("abc")), QStringLiteral("bc"));
    EXPECT_EQ(stringAfterRemovingFirstCharacter(QString()), QString());
    EXPECT_EQ(stringAfterRemovingLastCharacter(QStringLiteral("abc")), QStringLiteral("ab"));
    EXPECT_EQ(stringAfterRemovingLastCharacter(QString()), QString());
    EXPECT_EQ(stringAfterRemovingTailingLinefeed(QStringLiteral("a\n\n")), QStringLiteral("a\n"));
    EXPECT_EQ(stringAfterRemovingTailingLinefeed(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(stringAfterAddingTailingLinefeed(QStringLiteral("a\n")), QStringLiteral("a\n\n"));
}

TEST(FBStringExtension, FixPropertyListString)
{
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"(a\\\\b)")), QStringLiteral(R"(a\b)"));
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"(a\\b\c)")), QStringLiteral(R"(a\b\c)"));
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"({a = "x"})")), QStringLiteral(R"({a = "x";})"));
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"({a = x})")), QStringLiteral(R"({a = x})"));
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"({b = {a = "x"}})")), QStringLiteral(R"({b = {a = "x";}})"));
}

TEST(FBStringExtension, ReadingFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString utf8 = write("utf8.txt", "Gr\xc3\xb6\xc3\x9f" "e\r\nx");
    EXPECT_EQ(stringWithContentsOfFile(utf8, false), QStringLiteral("Größe\r\nx"));
    EXPECT_EQ(stringWithContentsOfFile(utf8, true), QStringLiteral("Größe\n\nx"));
    EXPECT_EQ(stringWithContentsOfFile(write("latin1.txt", "Gr\xf6\xdf" "e"), false), QStringLiteral("Größe"));
    EXPECT_EQ(stringWithContentsOfFile(dir.filePath(QStringLiteral("missing.txt")), false), std::nullopt);
}

TEST(FBDataExtension, ImageType)
{
    struct Case
    {
        QByteArray bytes;
        const char *type;
    } cases[] = {
        {QByteArray("GIF89a\x01\x00", 8), "gif"},
        {QByteArray("%PDF-1.4"), "pdf"},
        {QByteArray("\x89PNG\r\n\x1a\n", 8), "png"},
        {QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8), "tiff"},
        {QByteArray("II\x2a\x00\x08\x00\x00\x00", 8), nullptr},
        {QByteArray("\xff\xd8\xff\xe0\x00\x10JF", 8), "jpg"},
        {QByteArray("%PDF-1."), nullptr},
        {QByteArray("plain text"), nullptr},
    };
    for (const Case &c : cases) {
        std::optional<QString> expected;
        if (c.type)
            expected = QString::fromUtf8(c.type);
        EXPECT_EQ(imageType(c.bytes), expected) << c.bytes.toHex().constData();
    }
}
