/*
 * Checks the printf-like formatter through both of its forms: the variadic one, which takes plain
 * C++ values and objects, and the one taking a span of ready Argument values. A table covers
 * single conversions; further tests cover widths from arguments, the exact reasons raised for
 * unsuitable arguments, and formats that do not match their arguments. Failures are expected as
 * the invalid-argument exception, never as garbled text.
 */
#include <tests/support/Printers.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace core;

namespace {

// Runs the callable and hands back the reason of the exception it raises, checking its name on the
// way. If nothing is raised, it records a failure and returns an empty string, so the caller's
// comparison fails as well.
QString reasonOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), InvalidArgumentException);
        return e.reason();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

} // namespace

TEST(Format, FormatsTheSystemsOwnFormats)
{
    // Each star takes its width from the arguments just before the value: 3 and 5 give "005", 4
    // and 120 give "0120". The last 3 and 4 fill DAY and SECOND.
    EXPECT_EQ(format("INTERVAL '%0*d %02d:%02d:%02d.%0*d' DAY(%d) TO SECOND(%d)", 3, 5, 4, 3, 2, 4,
                     120, 3, 4),
              "INTERVAL '005 04:03:02.0120' DAY(3) TO SECOND(4)");
    EXPECT_EQ(format("DATE '%04d-%02d-%02d'", 2024, 2, 9), "DATE '2024-02-09'");
    EXPECT_EQ(format("Object%5d", 42), "Object   42");
    EXPECT_EQ(format("%@ Error: %d", str("Fetch"), 7), "Fetch Error: 7");
    EXPECT_EQ(format("100%% done"), "100% done");
}

TEST(Format, ConversionsFlagsWidthAndPrecision)
{
    // One row is one conversion with one argument. A closing bar in a format makes trailing
    // padding or an empty result visible.
    struct Case
    {
        QString fmt;
        Argument arg;
        QString expected;
    };
    // Less obvious rows: "%.0d" prints nothing for 0. "%6.3d" first pads 7 to "007", then to six
    // columns. "%u" and "%x" cut -1 to 32 bits, while "%lu" keeps 64. A Number of 3.9 is truncated
    // to 3 by "%d". 2.675 gives "2.67" because the nearest double lies slightly below it. The zero
    // flag pads infinity with spaces, not zeros.
    const Case cases[] = {
        {"%d", Argument::fromInt(-42), "-42"},
        {"%i", Argument::fromInt(42), "42"},
        {"%+d", Argument::fromInt(42), "+42"},
        {"% d", Argument::fromInt(42), " 42"},
        {"%-5d|", Argument::fromInt(42), "42   |"},
        {"%05d", Argument::fromInt(-42), "-0042"},
        {"%.3d", Argument::fromInt(7), "007"},
        {"%6.3d", Argument::fromInt(7), "   007"},
        {"%.0d|", Argument::fromInt(0), "|"},
        {"%ld", Argument::fromInt(LLONG_MIN), "-9223372036854775808"},
        {"%lld", Argument::fromInt(5000000000LL), "5000000000"},
        {"%d", Argument(num(12)), "12"},
        {"%d", Argument(Number::withDouble(3.9)), "3"},
        {"%u", Argument::ofType('I', 4000000000ULL), "4000000000"},
        {"%u", Argument::fromInt(-1), "4294967295"},
        {"%lu", Argument::fromInt(-1), "18446744073709551615"},
        {"%llu", Argument(Number::withUnsignedLongLong(ULLONG_MAX)), "18446744073709551615"},
        {"%x", Argument::fromInt(255), "ff"},
        {"%X", Argument::fromInt(255), "FF"},
        {"%#x", Argument::fromInt(255), "0xff"},
        {"%08x", Argument::fromInt(0xbeef), "0000beef"},
        {"%x", Argument::fromInt(-1), "ffffffff"},
        {"%c", Argument::fromInt('A'), "A"},
        {"%c", Argument::fromInt(0xE9), QString::fromUtf8("é")},
        {"%3c|", Argument::fromInt('x'), "  x|"},
        {"%f", Argument::fromDouble(3.14159), "3.141590"},
        {"%.2f", Argument::fromDouble(2.675), "2.67"},
        {"%8.3f|", Argument::fromDouble(-1.5), "  -1.500|"},
        {"%08.2f", Argument::fromDouble(-1.5), "-0001.50"},
        {"%+.1f", Argument::fromDouble(2.0), "+2.0"},
        {"%f", Argument::fromInt(3), "3.000000"},
        {"%f", Argument(num(2)), "2.000000"},
        {"%e", Argument::fromDouble(12345.678), "1.234568e+04"},
        {"%E", Argument::fromDouble(0.5), "5.000000E-01"},
        {"%g", Argument::fromDouble(0.0001), "0.0001"},
        {"%g", Argument::fromDouble(1e20), "1e+20"},
        {"%g", Argument::fromDouble(100000.0), "100000"},
        {"%.3g", Argument::fromDouble(3.14159), "3.14"},
        {"%f", Argument::fromDouble(std::numeric_limits<double>::infinity()), "inf"},
        {"%05f", Argument::fromDouble(-std::numeric_limits<double>::infinity()), " -inf"},
        {"%s", Argument(str("text")), "text"},
        {"%.2s", Argument(str("text")), "te"},
        {"%6s|", Argument(str("ab")), "    ab|"},
        {"%-6s|", Argument(str("ab")), "ab    |"},
        {"%s", Argument(nullptr), "(null)"},
        {"%@", Argument(nullptr), "(null)"},
        {"%@", Argument(Id(Null::null())), "<null>"},
        {"%@", Argument(Id(Array::with({str("a"), num(1)}))), "(a, 1)"},
        {"%@", Argument(num(5)), "5"},
        {"%@", Argument::fromInt(5), "5"},
        {"%5@|", Argument(str("ab")), "   ab|"},
    };
    // Passes the argument as a span of length one, so it reaches the formatter as built in the
    // table. The format is printed to tell which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(format(c.fmt, std::span<const Argument>(&c.arg, 1)), c.expected)
            << c.fmt.toStdString();
}

TEST(Format, StarTakesWidthAndPrecisionFromArguments)
{
    EXPECT_EQ(format("%*d|", 5, 42), "   42|");
    // A negative width from a star means left alignment in the same number of columns.
    EXPECT_EQ(format("%*d|", -5, 42), "42   |");
    EXPECT_EQ(format("%.*f", 2, 3.14159), "3.14");
    // A negative precision counts as none given, so the default of six digits applies.
    EXPECT_EQ(format("%.*f", -1, 1.0), "1.000000");
    // Width comes first, then precision: the text is cut to "ab" and then padded with four spaces
    // to six columns.
    EXPECT_EQ(format("%*.*s|", 6, 2, QStringLiteral("abcdef")), "    ab|");
    EXPECT_EQ(format("%s and %s", "const char", QString::fromUtf8("QString é")),
              QString::fromUtf8("const char and QString é"));
    // Under "%d" a bool prints as 0 or 1 and a char as its code, so 'a' becomes 97.
    EXPECT_EQ(format("%d %u %d", true, 3u, 'a'), "1 3 97");
}

TEST(Format, FloatsIgnoreTheLocale)
{
    // The application object sets the C library's locale from the environment;
    // SQL texts need the dot whatever it is.
    EXPECT_EQ(format("%.1f", 0.5), "0.5");
}

TEST(Format, CheckedArgumentsRaiseWithAClearReason)
{
    // The single argument serves "%@", which leaves none for "%d". The reason quotes the whole
    // format and the conversion that went short.
    EXPECT_EQ(reasonOf([] { (void)format("%@ Error: %d", str("x")); }),
              "format \"%@ Error: %d\": missing argument for %d");
    EXPECT_EQ(reasonOf([] { (void)format("Object%5d", str("five")); }),
              "format \"Object%5d\": argument 1 (String) cannot serve %5d");
    // A null object cannot serve a number conversion, although "%s" and "%@" print it as "(null)".
    EXPECT_EQ(reasonOf([] { (void)format("%f", Id()); }),
              "format \"%f\": argument 1 (nil) cannot serve %f");
    // "%s" takes text only and refuses scalars and other objects, whereas "%@" also accepts a
    // plain integer.
    EXPECT_EQ(reasonOf([] { (void)format("%s", 3); }),
              "format \"%s\": argument 1 (scalar) cannot serve %s");
    EXPECT_EQ(reasonOf([] { (void)format("%s", Id(num(3))); }),
              "format \"%s\": argument 1 (Number) cannot serve %s");
    EXPECT_EQ(reasonOf([] { (void)format("%s", Id(Data::with("abc"))); }),
              "format \"%s\": argument 1 (Data) cannot serve %s");
    EXPECT_EQ(reasonOf([] { (void)format("%1$@", str("x")); }),
              "format \"%1$@\": unknown conversion %1$");
    // In C, "%n" writes through a pointer argument; here it is refused like other unknown
    // conversions.
    EXPECT_EQ(reasonOf([] { (void)format("%n", 1); }), "format \"%n\": unknown conversion %n");
    // A literal percent sign must be doubled, even at the very end of the format.
    EXPECT_EQ(reasonOf([] { (void)format("50%", 1); }),
              "format \"50%\": incomplete conversion % at the end");
    EXPECT_EQ(reasonOf([] { (void)format("%*d", str("w"), 1); }),
              "format \"%*d\": argument 1 cannot serve as the * of %*");
    EXPECT_EQ(reasonOf([] { (void)format("%999999999d", 1); }),
              "format \"%999999999d\": width or precision too large");
    // 0xD800 is a surrogate, half of a UTF-16 pair, and so not a character by itself.
    EXPECT_EQ(reasonOf([] { (void)format("%c", 0xD800); }),
              "format \"%c\": argument 1 is no character for %c");
}

TEST(Format, TranslatedFormatsNeverCrash)
{
    // A translation may drop, reorder or mistype conversions: every outcome is a text
    // or the invalid-argument exception, and placeholders in the format stay inert.
    const QString formats[] = {"%@ %@ %@ %@",
                               "%s%s%s%s%s",
                               "%d %f %x %c",
                               "%%%",
                               "%1 %2 %L1",
                               "%.9999999f",
                               "%-*.*@",
                               "%lll",
                               "%hhd%hd%zd%qd",
                               QString::fromUtf8("%@ fichiers trouvés"),
                               ""};
    // Two arguments for all formats, so some ask for more than there are and others for a
    // different type.
    const Argument args[] = {Argument(str("one")), Argument::fromInt(2)};
    for (const QString &f : formats) {
        // Returned text is accepted as it is. An exception of another type is not caught here and
        // fails the test.
        try {
            (void)format(f, std::span<const Argument>(args, 2));
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), InvalidArgumentException) << f.toStdString();
        }
    }
    // Inserted text is not scanned again, so conversions inside an argument come out unchanged.
    EXPECT_EQ(format("%@", str("%d %@ %s")), "%d %@ %s");
    // Surplus arguments are ignored, so a translation may leave out a conversion.
    EXPECT_EQ(format("only text", 1, 2), "only text");
}
