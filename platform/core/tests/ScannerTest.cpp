/*
 * Checks what a scanner accepts, what it stores and where it stops. A scan passes over the
 * characters to be skipped, matches at that point, stores the result if it was given somewhere to
 * put it, and moves the location behind the match; a scan that fails leaves the location where it
 * was, before the skipped characters. The number tests run tables with a fresh scanner for each
 * row. The other tests mostly run several scans on one scanner, so their lines depend on the order
 * they stand in.
 */
#include <tests/support/Printers.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Scanner.h>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

#include <climits>
#include <cmath>

using namespace core;

TEST(Scanner, ScansIntegersWithClamping)
{
    struct Case
    {
        const char *text;
        bool found;
        long long value;
        // Counted from the start of the text, skipped blanks included: "  42 rest" stops at 2 + 2
        // = 4.
        qsizetype location;
    };
    // A sign needs a digit right behind it, so "- 5" fails. Values out of range are clamped, yet
    // all their digits are consumed: 2147483648 is one above INT_MAX, gives INT_MAX and still
    // stops at 10.
    const Case ints[] = {
        {"  42 rest", true, 42, 4},
        {"-17", true, -17, 3},
        {"+5x", true, 5, 2},
        {"\n\t007", true, 7, 5},
        {"abc", false, 0, 0},
        {"  -", false, 0, 0},
        {"- 5", false, 0, 0},
        {"", false, 0, 0},
        {"2147483647", true, INT_MAX, 10},
        {"2147483648", true, INT_MAX, 10},
        {"99999999999999999999999", true, INT_MAX, 23},
        {"-2147483648", true, INT_MIN, 11},
        {"-99999999999", true, INT_MIN, 12},
    };
    for (const Case &c : ints) {
        Ref<Scanner> s = Scanner::scannerWithString(c.text);
        // Rows that fail expect 0, the value set here, so a failed scan must not leave anything
        // else behind.
        int v = 0;
        EXPECT_EQ(s->scanInt(&v), c.found) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(s->scanLocation(), c.location) << c.text;
    }
    // The limits of the widest type: overflow has to be noticed while the digits are read, as no
    // larger integer type holds the value. LLONG_MIN itself is in range although its magnitude is
    // not a valid long long.
    const Case longs[] = {
        {"9223372036854775807", true, LLONG_MAX, 19},
        {"9223372036854775808", true, LLONG_MAX, 19},
        {"-9223372036854775808", true, LLONG_MIN, 20},
        {"-99999999999999999999", true, LLONG_MIN, 21},
        {" 12345678901", true, 12345678901LL, 12},
    };
    for (const Case &c : longs) {
        Ref<Scanner> s = Scanner::scannerWithString(c.text);
        long long v = 0;
        EXPECT_EQ(s->scanLongLong(&v), c.found) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(s->scanLocation(), c.location) << c.text;
    }
    EXPECT_TRUE(Scanner::scannerWithString("12")->scanInt()); // no out-parameter
}

TEST(Scanner, ScansHexadecimalIntegers)
{
    struct Case
    {
        const char *text;
        bool found;
        unsigned value;
        qsizetype location;
    };
    // The prefix is optional and only counts if a hex digit follows: "0xg" reads the 0 and stops
    // before the x, at 1. Nine digits exceed 32 bits and clamp to UINT_MAX. A sign is not
    // accepted.
    const Case cases[] = {
        {"0x1F", true, 31, 4},
        {" ff;", true, 255, 3},
        {"0XaB", true, 171, 4},
        {"0xg", true, 0, 1},
        {"FFFFFFFF", true, UINT_MAX, 8},
        {"123456789", true, UINT_MAX, 9},
        {"g", false, 0, 0},
        {"-1", false, 0, 0},
        {"0x", true, 0, 1},
    };
    for (const Case &c : cases) {
        Ref<Scanner> s = Scanner::scannerWithString(c.text);
        unsigned v = 0;
        EXPECT_EQ(s->scanHexInt(&v), c.found) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(s->scanLocation(), c.location) << c.text;
    }
}

TEST(Scanner, ScansFloatingPoint)
{
    struct Case
    {
        const char *text;
        bool found;
        double value;
        qsizetype location;
    };
    // An exponent is taken only with its digits, so "1e+" is 1 and stops at 1. One side of the
    // point may be empty, but not both. Too large a value becomes infinity with its sign, too
    // small a one 0, and the whole number is consumed either way.
    const Case cases[] = {
        {"3.25e2x", true, 325, 6},
        {"-.5", true, -0.5, 3},
        {" 1e", true, 1, 2},
        {"1e+", true, 1, 1},
        {"7.", true, 7, 2},
        {"2E-2,", true, 0.02, 4},
        {".", false, 0, 0},
        {"e5", false, 0, 0},
        {"+", false, 0, 0},
        {"1e999", true, HUGE_VAL, 5},
        {"-1e999", true, -HUGE_VAL, 6},
        {"1e-999", true, 0, 6},
        {"0.0001e-400", true, 0, 11},
        {"123e-400", true, 0, 8},
    };
    for (const Case &c : cases) {
        Ref<Scanner> s = Scanner::scannerWithString(c.text);
        double v = 0;
        EXPECT_EQ(s->scanDouble(&v), c.found) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(s->scanLocation(), c.location) << c.text;
    }
    float f = 0;
    EXPECT_TRUE(Scanner::scannerWithString("0.1")->scanFloat(&f));
    EXPECT_EQ(f, 0.1f);
    // 1e300 fits a double but not a float; the scan still succeeds and stores infinity.
    EXPECT_TRUE(Scanner::scannerWithString("1e300")->scanFloat(&f));
    EXPECT_TRUE(std::isinf(f));
}

TEST(Scanner, ScansTextsAndSets)
{
    Ref<Scanner> s = Scanner::scannerWithString("<mi> x y </mi>");
    QString name, contents;
    EXPECT_TRUE(s->scanString("<"));
    EXPECT_TRUE(s->scanCharactersFromSet(CharacterSet::letterCharacterSet(), &name));
    EXPECT_EQ(name, "mi");
    EXPECT_TRUE(s->scanString(">"));
    EXPECT_TRUE(s->scanUpToString("</mi>", &contents));
    EXPECT_EQ(contents, "x y ");              // blanks before are skipped, the ones within kept
    EXPECT_FALSE(s->scanUpToString("</mi>")); // standing right at it
    EXPECT_EQ(s->scanLocation(), 9);
    EXPECT_TRUE(s->scanString("</MI>", &name)); // case is ignored by default
    // The text handed back is the one found in the source, not the one asked for.
    EXPECT_EQ(name, "</mi>");
    EXPECT_TRUE(s->isAtEnd());
    EXPECT_FALSE(s->scanUpToString("x"));

    s = Scanner::scannerWithString("ab12;cd");
    QString part;
    EXPECT_FALSE(s->scanCharactersFromSet(CharacterSet::decimalDigitCharacterSet()));
    EXPECT_TRUE(s->scanUpToCharactersFromSet(CharacterSet::decimalDigitCharacterSet(), &part));
    EXPECT_EQ(part, "ab");
    // Now standing at the digit, there is nothing to take before it, and taking nothing counts as
    // failure.
    EXPECT_FALSE(s->scanUpToCharactersFromSet(CharacterSet::decimalDigitCharacterSet()));
    EXPECT_TRUE(s->scanUpToString(";", &part));
    EXPECT_EQ(part, "12");
    // A stop text that never comes is no failure: the rest of the text is taken.
    EXPECT_TRUE(s->scanUpToString("missing", &part));
    EXPECT_EQ(part, ";cd");
    EXPECT_TRUE(s->isAtEnd());
    EXPECT_FALSE(Scanner::scannerWithString("abc")->scanString(""));
}

TEST(Scanner, FailedScansLeaveThePosition)
{
    Ref<Scanner> s = Scanner::scannerWithString("   Word");
    EXPECT_FALSE(s->scanInt());
    EXPECT_FALSE(s->scanString("World"));
    // Both scans had to look past three blanks, and "World" shares "Wor" with the text; the
    // location goes back to 0 all the same, not to 3.
    EXPECT_EQ(s->scanLocation(), 0);
    s->setCaseSensitive(true);
    EXPECT_TRUE(s->caseSensitive());
    EXPECT_FALSE(s->scanString("word"));
    EXPECT_EQ(s->scanLocation(), 0);
    EXPECT_TRUE(s->scanString("Word"));
    EXPECT_EQ(s->scanLocation(), 7);
}

TEST(Scanner, CharactersToBeSkippedAndEnd)
{
    Ref<Scanner> s = Scanner::scannerWithString(" 5 \n");
    EXPECT_FALSE(s->isAtEnd());
    s->setCharactersToBeSkipped({});
    // With nothing to be skipped, the leading blank itself is in the way of the number.
    EXPECT_FALSE(s->scanInt());
    s->setCharactersToBeSkipped(CharacterSet::whitespaceCharacterSet());
    EXPECT_TRUE(s->scanInt());
    EXPECT_FALSE(s->isAtEnd()); // the line end is not skipped now
    s->setCharactersToBeSkipped(CharacterSet::whitespaceAndNewlineCharacterSet());
    // Being at the end means that only characters to be skipped remain, so the answer changes with
    // the set while the location does not.
    EXPECT_TRUE(s->isAtEnd());
    EXPECT_TRUE(Scanner::scannerWithString("")->isAtEnd());

    s = Scanner::scannerWithString("a,b");
    s->setCharactersToBeSkipped(CharacterSet::characterSetWithCharactersInString(","));
    s->setScanLocation(1);
    QString b;
    EXPECT_TRUE(s->scanCharactersFromSet(CharacterSet::letterCharacterSet(), &b));
    EXPECT_EQ(b, "b");
    // The location behind the last character is valid; one further is not.
    s->setScanLocation(3);
    EXPECT_EQ(raised([&] { s->setScanLocation(4); }),
              QStringLiteral("NSRangeException: scan location 4 out of bounds; string length 3"));
    EXPECT_EQ(raised([&] { s->setScanLocation(-1); }),
              QStringLiteral("NSRangeException: scan location -1 out of bounds; string length 3"));
}

// A scanner over text that lies in another's memory reads it there: no scan copies it (a
// copy per scan made reading a long formula quadratic).
TEST(Scanner, ScansTextInPlace)
{
    static const char16_t chars[] = u"  <mi>x</mi> 42 -3.5e2 0x1F abc";
    // The string borrows the array without copying, so the array is static and outlives it. The
    // size counts the closing zero of the literal, hence the - 1.
    const QString borrowed = QString::fromRawData(reinterpret_cast<const QChar *>(chars),
                                                  qsizetype(std::size(chars)) - 1);
    Ref<Scanner> s = Scanner::scannerWithString(borrowed);
    QString into;
    int i = 0;
    double d = 0;
    unsigned hex = 0;
    EXPECT_TRUE(s->scanString("<", &into));
    EXPECT_TRUE(s->scanCharactersFromSet(CharacterSet::letterCharacterSet(), &into));
    EXPECT_EQ(into, "mi");
    EXPECT_TRUE(s->scanUpToString("</mi>", &into));
    // Takes the closing tag and the blank after it, so the number scans that follow start at 42.
    EXPECT_TRUE(s->scanUpToCharactersFromSet(CharacterSet::decimalDigitCharacterSet(), &into));
    EXPECT_TRUE(s->scanInt(&i));
    EXPECT_TRUE(s->scanDouble(&d));
    EXPECT_TRUE(s->scanHexInt(&hex));
    EXPECT_EQ(hex, 0x1Fu);
    EXPECT_FALSE(s->isAtEnd());
    // The same address as the array shows that the scanner still reads the borrowed text;
    // constData() is used because it does not itself make the string copy its data.
    EXPECT_EQ(s->string().constData(), reinterpret_cast<const QChar *>(chars));
}
