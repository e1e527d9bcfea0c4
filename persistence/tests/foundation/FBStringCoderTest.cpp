/*
 * Checks a coder that turns bytes and texts into plain letters and back, guards texts with a
 * checksum and codes them with a password. Input that cannot be decoded or is refused answers
 * nullopt, which the tests keep apart from a valid empty result.
 */
#include <persistence/foundation/FBStringCoder.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace keelstone;

TEST(FBStringCoder, LetterTableIsItsOwnInverse)
{
    // Codes 0 to 51 go to a letter and back, so no two codes can share a letter.
    for (int code = 0; code < 52; ++code)
        EXPECT_EQ(codeForLetter(letterForCode(quint8(code))), code);
    EXPECT_EQ(letterForCode(0), 'A');
    EXPECT_EQ(letterForCode(51), 'z');
    EXPECT_EQ(codeForLetter('1'), -1);
}

TEST(FBStringCoder, CheckSums)
{
    // The number agrees with the sum of the characters taken as a signed byte: 97 + 98 + 99 = 294,
    // less 256 is 38. For "zz", 122 + 122 = 244 becomes -12.
    EXPECT_EQ(FBStringCoder::stringPlusCheckSum(QStringLiteral("abc")), QStringLiteral("abc_38"));
    EXPECT_EQ(FBStringCoder::stringPlusCheckSum(QStringLiteral("zz")), QStringLiteral("zz_-12"));
    EXPECT_EQ(FBStringCoder::stringMinusCheckSum(QStringLiteral("abc_38")), QStringLiteral("abc"));
    EXPECT_EQ(FBStringCoder::stringMinusCheckSum(QStringLiteral("zz_-12")), QStringLiteral("zz"));
    EXPECT_EQ(FBStringCoder::stringMinusCheckSum(QStringLiteral("abc_37")), std::nullopt);
    // The checksum of "a_b" is compared with the number read from "x", which is 0.
    EXPECT_EQ(FBStringCoder::stringMinusCheckSum(QStringLiteral("a_b_x")), std::nullopt);
    // The text has underscores of its own, so only the last one may separate the checksum.
    const QString withUnderscores = FBStringCoder::stringPlusCheckSum(QStringLiteral("a_b_c"));
    EXPECT_EQ(FBStringCoder::stringMinusCheckSum(withUnderscores), QStringLiteral("a_b_c"));
    // No underscore: the empty text when the input reads as 0.
    EXPECT_EQ(FBStringCoder::stringMinusCheckSum(QStringLiteral("abc")), QString());
    // Without an underscore the text counts as empty, with checksum 0, and 12 does not match that.
    EXPECT_EQ(FBStringCoder::stringMinusCheckSum(QStringLiteral("12")), std::nullopt);
}

TEST(FBStringCoder, LetterRepresentation)
{
    EXPECT_EQ(FBStringCoder::stringRepresentationFromData("LettersOnly"),
              QStringLiteral("LettersOnly"));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString letters = FBStringCoder::stringRepresentationFromData(all);
    // The 52 letters stand for themselves; each of the other 204 byte values takes a class digit
    // and a letter, which makes 460 characters.
    EXPECT_EQ(letters.size(), 52 + 2 * 204);
    for (QChar c : letters)
        EXPECT_TRUE(c.isLetter() || (c >= u'0' && c <= u'5')) << int(c.unicode());
    EXPECT_EQ(FBStringCoder::dataFromStringRepresentation(letters), all);
    // A class digit at the very end is dropped; text outside one byte is refused.
    EXPECT_EQ(FBStringCoder::dataFromStringRepresentation(QStringLiteral("ab3")), QByteArray("ab"));
    // U+0100 is one more than a byte can hold.
    EXPECT_EQ(FBStringCoder::dataFromStringRepresentation(QStringLiteral("a\u0100")), std::nullopt);
}

TEST(FBStringCoder, BytesRoundTrip)
{
    // The length is given because the data starts with a zero byte. 15 covers four escapes, ten
    // characters and the literal's closing zero.
    const QByteArray bytes("\x00\x01\xfe\xff signature", 15);
    const QString password = QStringLiteral("quillpass");
    auto coded = FBStringCoder::encodeData(bytes, password);
    ASSERT_TRUE(coded);
    EXPECT_EQ(coded->size(), bytes.size());
    EXPECT_NE(*coded, bytes);
    EXPECT_EQ(FBStringCoder::decodeData(*coded, password), bytes);
    EXPECT_EQ(FBStringCoder::encodeData(bytes, QString()), std::nullopt);
    EXPECT_EQ(FBStringCoder::encodeData(QByteArray(), password), std::nullopt);
    EXPECT_EQ(FBStringCoder::decodeData(QByteArray(), password), std::nullopt);
    EXPECT_EQ(FBStringCoder::decodeData(*coded, QString()), std::nullopt);
}

TEST(FBStringCoder, TextsRoundTripAndWrongPasswordsFail)
{
    const QString password = QStringLiteral("abcdefghi");
    // The empty text must survive here, although encodeData refuses empty bytes. The last text
    // must come back as typed, not as the letter A.
    for (const QString &text : {QStringLiteral("plain"), QStringLiteral(""),
                                QStringLiteral("Jörg Müller – 東京 \\ back_slash"),
                                QStringLiteral("\\u0041 is not an escape")}) {
        auto coded = FBStringCoder::encodedString(text, password);
        ASSERT_TRUE(coded);
        for (QChar c : *coded)
            EXPECT_LT(c.unicode(), 0x80);
        EXPECT_EQ(FBStringCoder::decodedString(*coded, password), text);
    }
    auto coded = FBStringCoder::encodedString(QStringLiteral("Author: A. Person, 2026"), password);
    ASSERT_TRUE(coded);
    // Only the last letter of the password differs, and the answer is nullopt, not a garbled text.
    EXPECT_EQ(FBStringCoder::decodedString(*coded, QStringLiteral("abcdefghj")), std::nullopt);
    EXPECT_EQ(FBStringCoder::decodedString(*coded, QString()), std::nullopt);
    EXPECT_EQ(FBStringCoder::encodedString(QStringLiteral("x"), QString()), std::nullopt);
}
