/*
 * Checks decimal arithmetic that keeps 38 significant digits: parsing, the four operations,
 * rounding, range limits, conversion to scalars, equality with ordinary numbers and archiving.
 * Most tests walk tables of Latin-1 texts, which a helper parses into decimals, and compare the
 * canonical text of the result. Failed parsing gives NaN, which then passes through arithmetic,
 * while arithmetic that leaves the range raises a named exception.
 */
#include <tests/support/Printers.h>
#include "RoundTrip.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace core;

namespace {

// Text that does not parse gives NaN, not null, so callers can use the result without a check.
Ref<DecimalNumber> dec(const char *text)
{
    return DecimalNumber::decimalNumberWithString(QString::fromLatin1(text));
}

QString text(const Ref<DecimalNumber> &d)
{
    return d->stringValue();
}

// Runs the function and gives the name of the exception it raised, or an empty string if it raised
// none, so a missing exception fails the comparison with an expected name. Other exception types
// pass through to the test framework.
QString raisedName(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.name();
    }
    return QString();
}

} // namespace

TEST(DecimalNumber, ParsesToCanonicalText)
{
    struct Case
    {
        const char *input;
        const char *expected;
    };
    // Blanks around a number are dropped, as are zeros that carry no value and the sign of zero.
    // One stray character spoils the whole text instead of ending the number early: 12abc is NaN,
    // not 12, and a comma is no decimal separator.
    const Case cases[] = {
        {"-12.50", "-12.5"}, {"1e-3", "0.001"},  {"  3", "3"},
        {"3 \n", "3"},       {"+7", "7"},        {"1.5E2", "150"},
        {".5", "0.5"},       {"5.", "5"},        {"0.000", "0"},
        {"-0", "0"},         {"007.100", "7.1"}, {"12abc", "NaN"},
        {"", "NaN"},         {"abc", "NaN"},     {"1e", "NaN"},
        {"--1", "NaN"},      {"1 2", "NaN"},     {".", "NaN"},
        {"1,5", "NaN"},      {"1e165", "NaN"}, // beyond the largest magnitude
        {"1e-200", "NaN"},                     // below the smallest exponent
        {"NaN", "NaN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(dec(c.input)), QString::fromLatin1(c.expected)) << c.input;
    // The 1 stands in the 128th place after the point, behind 127 zeros, which is the smallest
    // exponent that parses.
    EXPECT_EQ(text(dec("1e-128")), QStringLiteral("0.") + QString(127, u'0') + u'1');
    // This has 165 digits, as many as the largest decimal, which is 38 nines followed by 127
    // zeros. 1e165 would need one more and so is NaN in the table above.
    EXPECT_EQ(text(dec("1e164")), u'1' + QString(164, u'0'));
    EXPECT_TRUE(dec("x")->isNotANumber());
    EXPECT_EQ(dec("x"), DecimalNumber::notANumber());
}

TEST(DecimalNumber, AddsTenthsExactlyWhereDoublesDoNot)
{
    // As doubles the sum is 0.30000000000000004, since none of the three values has an exact
    // binary form.
    EXPECT_NE(0.1 + 0.2, 0.3);
    Ref<DecimalNumber> sum = dec("0.1")->decimalNumberByAdding(dec("0.2"));
    EXPECT_EQ(text(sum), "0.3");
    EXPECT_TRUE(sum->isEqual(dec("0.3").get()));
    EXPECT_EQ(sum->compare(dec("0.3")), 0);
    EXPECT_DOUBLE_EQ(sum->doubleValue(), 0.3);
}

TEST(DecimalNumber, Arithmetic)
{
    struct Case
    {
        const char *a;
        // Picks the method in the switch below, where anything but +, - and * means division.
        char op;
        const char *b;
        const char *expected;
    };
    // Quotients that do not end are cut to 38 digits and rounded by size, not by sign: both 2/3
    // and -2/3 end in 7. Zeros at the end are dropped, so adding 0.000000001 to
    // 123456789.123456789 gives 123456789.12345679, not a text ending in 790.
    const Case cases[] = {
        {"1.5", '*', "-2", "-3"},
        {"10", '/', "4", "2.5"},
        {"-7", '/', "2", "-3.5"},
        {"1", '-', "1", "0"},
        {"1", '-', "1.000001", "-0.000001"},
        {"123456789.123456789", '+', "0.000000001", "123456789.12345679"},
        {"0", '*', "-5", "0"},
        {"0", '/', "3", "0"},
        {"1", '/', "3", "0.33333333333333333333333333333333333333"},
        {"2", '/', "3", "0.66666666666666666666666666666666666667"},
        {"-2", '/', "3", "-0.66666666666666666666666666666666666667"},
        {"1", '/', "8", "0.125"},
        {"NaN", '+', "1", "NaN"},
        {"2", '*', "NaN", "NaN"},
    };
    for (const Case &c : cases) {
        Ref<DecimalNumber> a = dec(c.a), b = dec(c.b), r;
        switch (c.op) {
        case '+':
            r = a->decimalNumberByAdding(b);
            break;
        case '-':
            r = a->decimalNumberBySubtracting(b);
            break;
        case '*':
            r = a->decimalNumberByMultiplyingBy(b);
            break;
        default:
            r = a->decimalNumberByDividingBy(b);
            break;
        }
        EXPECT_EQ(text(r), QString::fromLatin1(c.expected)) << c.a << ' ' << c.op << ' ' << c.b;
    }
    // Digits of a far smaller addend beyond the 38th are rounded away.
    EXPECT_EQ(dec("1e100")->decimalNumberByAdding(dec("1e-100"))->compare(dec("1e100")), 0);
    EXPECT_EQ(text(dec("5")->decimalNumberByNegating()), "-5");
    // Zero has no negative form, so its text must not gain a minus sign.
    EXPECT_EQ(text(DecimalNumber::zero()->decimalNumberByNegating()), "0");
}

TEST(DecimalNumber, RoundsToThirtyEightDigits)
{
    // 40 digits: the 39th is 5, so the 38th goes up.
    EXPECT_EQ(text(dec("1234567890123456789012345678901234567850")),
              "1234567890123456789012345678901234567900");
    // Here the 39th digit is 4, so the last two digits simply become zeros and the 38th stays 8.
    EXPECT_EQ(text(dec("1234567890123456789012345678901234567849")),
              "1234567890123456789012345678901234567800");
    // A carry through all digits gives a new leading one.
    Ref<DecimalNumber> nines = dec("99999999999999999999999999999999999999");
    // The exact sum is 38 nines and then .5, so its 39th digit is 5 and the rounding carries all
    // the way up. With 0.4 that digit is 4 and the nines stay.
    EXPECT_EQ(text(nines->decimalNumberByAdding(dec("0.5"))),
              "100000000000000000000000000000000000000");
    EXPECT_EQ(text(nines->decimalNumberByAdding(dec("0.4"))),
              "99999999999999999999999999999999999999");
    // The zero before the point does not count as a digit. There are 39 after it, and the last
    // one, 5, raises the 38th from 8 to 9, away from zero.
    EXPECT_EQ(text(dec("-0.123456789012345678901234567890123456785")),
              "-0.12345678901234567890123456789012345679");
    // The value is the mantissa times ten to the exponent: 314159 times 10 to the -5 is 3.14159.
    EXPECT_EQ(dec("3.14159")->mantissaDigits(), "314159");
    EXPECT_EQ(dec("3.14159")->exponent(), -5);
}

TEST(DecimalNumber, LimitsRaiseNamedExceptions)
{
    Ref<DecimalNumber> max = DecimalNumber::maximumDecimalNumber();
    // The largest value is a full mantissa of 38 nines with exponent 127, so multiplying it by ten
    // leaves no room in either part.
    EXPECT_EQ(text(max), QString(38, u'9') + QString(127, u'0'));
    EXPECT_EQ(raisedName([&] { (void)max->decimalNumberByMultiplyingBy(dec("10")); }),
              DecimalNumberOverflowException);
    // The minimum is the most negative value, not the smallest positive one, so taking the maximum
    // from it doubles its size and overflows.
    EXPECT_EQ(raisedName([&] {
                  (void)DecimalNumber::minimumDecimalNumber()->decimalNumberBySubtracting(max);
              }),
              DecimalNumberOverflowException);
    // The result would be 1e-129, a tenth of the smallest step. It would round to zero, and that
    // loss raises instead of passing unnoticed.
    EXPECT_EQ(raisedName([&] { (void)dec("1e-128")->decimalNumberByDividingBy(dec("10")); }),
              DecimalNumberUnderflowException);
    // Half of the smallest step still rounds up to it.
    EXPECT_EQ(text(dec("5e-128")->decimalNumberByDividingBy(dec("10"))), text(dec("1e-128")));
    EXPECT_EQ(raisedName([&] { (void)dec("1")->decimalNumberByDividingBy(DecimalNumber::zero()); }),
              DecimalNumberDivideByZeroException);
    // A missing operand is an error here, unlike in compare, which accepts one.
    EXPECT_EQ(raisedName([&] { (void)dec("1")->decimalNumberByAdding({}); }),
              InvalidArgumentException);
    // The three parts are a mantissa without sign, a power of ten and the sign: 125 times 10 to
    // the -2, negated, is -1.25.
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithMantissaExponentIsNegative(125, -2, true)),
              "-1.25");
    EXPECT_EQ(raisedName([] {
                  (void)DecimalNumber::decimalNumberWithMantissaExponentIsNegative(1, 200, false);
              }),
              DecimalNumberOverflowException);
}

TEST(DecimalNumber, RoundsToScale)
{
    using M = DecimalNumber::RoundingMode;
    struct Case
    {
        const char *value;
        int scale;
        M mode;
        const char *expected;
    };
    // Plain sends a half away from zero and Bankers sends it to the even digit, so 2.345 gives
    // 2.35 and 2.34, while 2.3451 is past the half and goes up in Bankers too. Down and Up follow
    // the number line, not the size: -2.341 goes Down to -2.35. A negative scale rounds before the
    // point, so -2 turns 1250 into 1300. A scale never pads: 12.5 at scale 3 stays 12.5.
    const Case cases[] = {
        {"2.345", 2, M::Plain, "2.35"},   {"-2.345", 2, M::Plain, "-2.35"},
        {"2.344", 2, M::Plain, "2.34"},   {"2.345", 2, M::Bankers, "2.34"},
        {"2.355", 2, M::Bankers, "2.36"}, {"2.3451", 2, M::Bankers, "2.35"},
        {"-2.341", 2, M::Down, "-2.35"},  {"2.349", 2, M::Down, "2.34"},
        {"2.341", 2, M::Up, "2.35"},      {"-2.349", 2, M::Up, "-2.34"},
        {"1250", -2, M::Plain, "1300"},   {"0.004", 2, M::Plain, "0"},
        {"0.005", 2, M::Plain, "0.01"},   {"12.5", 3, M::Plain, "12.5"},
        {"99.96", 1, M::Plain, "100"},    {"0.0001", 0, M::Up, "1"},
        {"-0.0001", 0, M::Down, "-1"},    {"-0.0001", 0, M::Up, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(dec(c.value)->decimalNumberByRoundingToScale(c.scale, c.mode)),
                  QString::fromLatin1(c.expected))
            << c.value << " scale " << c.scale << " mode " << int(c.mode);
}

TEST(DecimalNumber, EqualsAndHashesLikeNumbers)
{
    struct Case
    {
        Ref<Number> number;
        const char *decimal;
    };
    // The double nearest to 0.1 is slightly above a tenth, so comparing its exact binary value
    // with the decimal would fail. The last two rows are the ends of the 64-bit ranges, which a
    // detour through double could not keep exactly.
    const Case cases[] = {
        {num(5), "5"},
        {num(-5LL), "-5.0"},
        {num(0.5), "0.5"},
        {num(0.1), "0.1"},
        {num(1e20), "1e20"},
        {boolean(true), "1"},
        {Number::withUnsignedLongLong(ULLONG_MAX), "18446744073709551615"},
        {num(LLONG_MIN), "-9223372036854775808"},
    };
    for (const Case &c : cases) {
        Ref<DecimalNumber> d = dec(c.decimal);
        // Equality is tested from both sides and with the hash, because either kind may be the
        // stored key or the one looked up in a hashed collection.
        EXPECT_TRUE(d->isEqual(c.number.get())) << c.decimal;
        EXPECT_TRUE(c.number->isEqual(d.get())) << c.decimal;
        EXPECT_EQ(d->hash(), c.number->hash()) << c.decimal;
    }
    EXPECT_FALSE(dec("0.1")->isEqual(num(0.1000001).get()));
    EXPECT_FALSE(dec("5")->isEqual(str("5").get()));
    EXPECT_EQ(dec("2.5")->compare(num(3)), -1);
    EXPECT_EQ(num(3)->compare(dec("2.5")), 1);
    // Neither minus infinity nor 1e300 fits in a decimal, yet both must still be ordered correctly
    // against one.
    EXPECT_EQ(dec("-1e100")->compare(num(-INFINITY)), 1);
    EXPECT_EQ(dec("1e100")->compare(num(1e300)), -1);
    // Not a number sorts first and equals itself.
    EXPECT_EQ(DecimalNumber::notANumber()->compare(dec("-1e100")), -1);
    EXPECT_TRUE(DecimalNumber::notANumber()->isEqual(dec("junk").get()));
    EXPECT_EQ(dec("1")->compare({}), 1);
}

TEST(DecimalNumber, ConvertsToAndFromScalars)
{
    EXPECT_EQ(dec("0.1")->doubleValue(), 0.1);
    // Conversion to an integer cuts the fraction off towards zero, so -12.9 gives -12 and not -13.
    EXPECT_EQ(dec("-12.9")->longLongValue(), -12);
    EXPECT_EQ(dec("12.9")->intValue(), 12);
    // Values outside the integer range stop at its nearest end and do not wrap. For the same
    // reason -3 gives 0 when read as unsigned.
    EXPECT_EQ(dec("1e30")->longLongValue(), LLONG_MAX);
    EXPECT_EQ(dec("-1e30")->longLongValue(), LLONG_MIN);
    EXPECT_EQ(dec("-9223372036854775808")->longLongValue(), LLONG_MIN);
    EXPECT_EQ(dec("18446744073709551615")->unsignedLongLongValue(), ULLONG_MAX);
    EXPECT_EQ(dec("-3")->unsignedLongLongValue(), 0u);
    EXPECT_EQ(dec("0.001")->longLongValue(), 0);
    // Truth is judged on the decimal itself, not on its integer part, which is 0 here.
    EXPECT_TRUE(dec("0.001")->boolValue());
    EXPECT_FALSE(DecimalNumber::notANumber()->boolValue());
    EXPECT_TRUE(std::isnan(DecimalNumber::notANumber()->doubleValue()));
    // The double becomes the short decimal that stands for it, not its long binary expansion,
    // which would begin 0.1000000000000000055.
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithDouble(0.1)), "0.1");
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithDouble(-2.5e-7)), "-0.00000025");
    EXPECT_TRUE(DecimalNumber::decimalNumberWithDouble(NAN)->isNotANumber());
    // The size of this value does not fit in a signed 64-bit integer, so negating it as one would
    // overflow.
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithLongLong(LLONG_MIN)), "-9223372036854775808");
    EXPECT_EQ(text(DecimalNumber::decimalNumberWithNumber(num(42))), "42");
    Ref<DecimalNumber> d = dec("7");
    EXPECT_EQ(DecimalNumber::decimalNumberWithNumber(d), d);
    EXPECT_EQ(d->objCType(), 'd');
    EXPECT_EQ(d->description(), "7");
}

TEST(DecimalNumber, IsReachedByName)
{
    Class *c = Class::named("NSDecimalNumber");
    ASSERT_EQ(c, DecimalNumber::staticClass());
    Id made = c->perform("decimalNumberWithString:", {Argument(Id(str("2.50")))}).object();
    // The call by name gives a general object, and the cast yields null if it is of another class.
    // The assertion stops the test before the object is used.
    ASSERT_TRUE(cast<DecimalNumber>(made));
    EXPECT_EQ(textOf(made->valueForKey("description")), "2.5");
    EXPECT_DOUBLE_EQ(made->valueForKey("doubleValue")->perform("doubleValue").doubleValue(), 2.5);
    EXPECT_EQ(made->perform("compare:", {Argument(Id(num(3)))}).longLongValue(), -1);
    EXPECT_TRUE(made->isKindOfClass(Number::staticClass()));
}

TEST(DecimalNumber, CodingRoundTrip)
{
    // The values cover a plain number, zero, both ends of the range and NaN. NaN equals itself in
    // this class, so the equality check holds for it as well.
    for (const char *t :
         {"-12.5", "0", "1e-128", "NaN", "99999999999999999999999999999999999999e127"}) {
        Ref<DecimalNumber> d = dec(t);
        Ref<DecimalNumber> back = archivedAndRead(d);
        EXPECT_EQ(text(back), text(d)) << t;
        EXPECT_TRUE(back->isEqual(d.get())) << t;
    }
}
