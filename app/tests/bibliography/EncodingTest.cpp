// Reading the bytes of BibTeX files as other programs write them.
#include <app/bibliography/BibtexEncoding.h>

#include <gtest/gtest.h>

using namespace quillary;

TEST(Encoding, ReadsTheFilesOfOtherPrograms)
{
    const QString text = QStringLiteral("@misc{k, title = {Caf\u00e9 \u20ac}}");
    // Each array starts with its byte order mark, FF FE for little-endian and FE FF for
    // big-endian.
    QByteArray utf16le("\xff\xfe"), utf16be("\xfe\xff");
    for (QChar c : text) {
        // The euro sign U+20AC becomes AC 20 in the little-endian copy and 20 AC in the big-endian
        // one.
        utf16le += char(c.unicode() & 0xff);
        utf16le += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xff);
    }
    // The expected text never contains the mark. A single byte left over after the last UTF-16
    // pair is dropped. E9 followed by a closing brace is not valid UTF-8, so that input is read as
    // Latin-1 and gives é.
    const struct
    {
        const char *name;
        QByteArray data;
        QString text;
    } cases[] = {
        {"UTF-16 little-endian", utf16le, text},
        {"UTF-16 big-endian", utf16be, text},
        {"UTF-16 with an odd last byte", utf16le + 'x', text},
        {"UTF-8 with its mark", "\xef\xbb\xbf" + text.toUtf8(), text},
        {"UTF-8 without a mark", text.toUtf8(), text},
        {"Latin-1 (not valid UTF-8)", QByteArray("title = {Caf\xe9}"),
         QStringLiteral("title = {Caf\u00e9}")},
        {"ASCII", QByteArray("@misc{k}"), QStringLiteral("@misc{k}")},
        {"empty", QByteArray(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bibtexFileText(c.data), c.text);
    }
}
