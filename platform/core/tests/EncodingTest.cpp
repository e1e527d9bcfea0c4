/*
 * Checks conversion between UTF-16 text and bytes in several encodings, with a shared list of
 * awkward texts for the round trips. Encoding and decoding return results that carry either a
 * value or an error, so invalid input is refused and not silently replaced. Encoding replaces
 * characters only when its third argument allows loss, and then marks the result as lossy.
 */
#include <tests/support/Printers.h>

#include <platform/core/values/Encoding.h>

#include <gtest/gtest.h>

using namespace core;

namespace {

// Holds what a converter easily damages: empty text, backslashes that look like escapes, unpaired
// surrogates, a byte-order mark that must survive as text, and control characters.
const QString Tricky[] = {
    QString(),
    QStringLiteral("plain ascii"),
    QString::fromUtf8("é ü ß € 😀"),
    QStringLiteral("back\\slash \\u0041 \\\\"),
    QString(QChar(0xD800)) + QStringLiteral("lone high"),
    QStringLiteral("lone low") + QChar(0xDC00),
    QString(QChar(0xFEFF)) + QStringLiteral("byte-order mark"),
    QStringLiteral("controls \x01\t\n\x7f"),
};

} // namespace

TEST(Encoding, NonLossyAsciiRoundTripsEveryText)
{
    for (const QString &s : Tricky) {
        Result<EncodedText> e = encodeText(s, StringEncoding::NonLossyASCII);
        ASSERT_TRUE(e.ok());
        EXPECT_FALSE(e->lossy);
        for (char c : e->bytes)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80);
        Result<QString> back = decodeText(e->bytes, StringEncoding::NonLossyASCII);
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        EXPECT_EQ(back.value(), s);
    }
    // A backslash is doubled so that it cannot be read back as an escape. The emoji lies outside
    // the 16-bit range and is written as its two surrogates, d83d and de00, each with its own
    // escape.
    EXPECT_EQ(encodeText(QString::fromUtf8("a\\é😀"), StringEncoding::NonLossyASCII)->bytes,
              QByteArray("a\\\\\\u00e9\\ud83d\\ude00"));
    // Encoding writes lower-case hexadecimal digits, but decoding takes upper-case ones too.
    EXPECT_EQ(decodeText("\\u00E9", StringEncoding::NonLossyASCII).value(), QString::fromUtf8("é"));
    // Refused are a backslash with nothing after it, an unknown escape, too few digits, a digit
    // that is not hexadecimal, an octal escape and raw bytes above 0x7F.
    for (const char *bad : {"\\", "\\x", "\\u12", "\\u12g4", "\\351", "\xc3\xa9"})
        EXPECT_FALSE(decodeText(bad, StringEncoding::NonLossyASCII).ok()) << bad;
}

TEST(Encoding, Utf8DecodingRefusesInvalidBytes)
{
    for (const QString &s : Tricky) {
        // Unpaired surrogates cannot be encoded and are skipped here. The emoji text stays in, as
        // its surrogates are D83D and DE00.
        if (s.contains(QChar(0xD800)) || s.contains(QChar(0xDC00)))
            continue;
        Result<EncodedText> e = encodeText(s, StringEncoding::UTF8);
        ASSERT_TRUE(e.ok());
        EXPECT_EQ(decodeText(e->bytes, StringEncoding::UTF8).value(), s);
    }
    // Besides the marked cases, the list holds a continuation byte without a start, a byte that
    // UTF-8 never uses, and sequences cut short. The last entry starts with good text, so a valid
    // beginning must not rescue the rest.
    const QByteArray invalid[] = {
        "\x80",
        "abc\xff",
        "\xc3",
        "\xc0\xaf" /* overlong */,
        "\xe0\x80\xaf",
        "\xed\xa0\x80" /* surrogate */,
        "\xf4\x90\x80\x80" /* above U+10FFFF */,
        "\xf0\x9f\x98",
        "ok so far \xe2\x82",
    };
    for (const QByteArray &b : invalid) {
        EXPECT_FALSE(isValidUtf8(b)) << b.toHex().toStdString();
        EXPECT_FALSE(decodeText(b, StringEncoding::UTF8).ok());
    }
    // These are U+10FFFF, the highest code point, and U+FFFF, which is not a character but still
    // has a valid UTF-8 form.
    EXPECT_TRUE(isValidUtf8("\xf4\x8f\xbf\xbf\xef\xbf\xbf"));
    // A lone surrogate has no UTF-8 form.
    EXPECT_FALSE(encodeText(QString(QChar(0xD800)), StringEncoding::UTF8).ok());
    Result<EncodedText> lossy =
        encodeText(QString(QChar(0xD800)) + u'a', StringEncoding::UTF8, true);
    ASSERT_TRUE(lossy.ok());
    EXPECT_TRUE(lossy->lossy);
    EXPECT_EQ(lossy->bytes, "?a");
}

TEST(Encoding, OneByteEncodingsReportLoss)
{
    EXPECT_EQ(defaultCStringEncoding(), StringEncoding::ISOLatin1);
    QString text = QString::fromUtf8("Café – ﬁn");
    EXPECT_FALSE(encodeText(text, StringEncoding::ISOLatin1).ok());
    EXPECT_FALSE(canBeConvertedToEncoding(text, StringEncoding::ASCII));
    // Latin-1 has é but neither the en dash nor the fi ligature, so each of those two becomes a
    // question mark.
    Result<EncodedText> latin = encodeText(text, StringEncoding::ISOLatin1, true);
    EXPECT_TRUE(latin->lossy);
    EXPECT_EQ(latin->bytes, QByteArray("Caf\xe9 ? ?n"));

    // NEXTSTEP holds the en dash and the fi ligature where Latin-1 does not.
    Result<EncodedText> next = encodeText(text, StringEncoding::NEXTSTEP);
    ASSERT_TRUE(next.ok());
    EXPECT_FALSE(next->lossy);
    EXPECT_EQ(next->bytes, QByteArray("Caf\xdd \xb1 \xaen"));
    EXPECT_EQ(decodeText(next->bytes, StringEncoding::NEXTSTEP).value(), text);
    Result<EncodedText> emoji = encodeText(QString::fromUtf8("a😀"), StringEncoding::NEXTSTEP, true);
    EXPECT_TRUE(emoji->lossy);
    // The emoji is two UTF-16 units but one character, so it must give one question mark, not two.
    EXPECT_EQ(emoji->bytes, "a?");
    EXPECT_FALSE(decodeText("\xfe", StringEncoding::NEXTSTEP).ok());

    // Every assigned NEXTSTEP byte maps to a character and back.
    for (int b = 0; b < 0xFE; ++b) {
        char16_t c = nextStepToUnicode(static_cast<unsigned char>(b));
        // Going back to the same byte also proves that no two of these bytes share a character.
        EXPECT_EQ(unicodeToNextStep(c), b) << b;
    }
    EXPECT_FALSE(decodeText("caf\xe9", StringEncoding::ASCII).ok());
    EXPECT_EQ(decodeText("caf\xe9", StringEncoding::ISOLatin1).value(), QString::fromUtf8("café"));
}
