/*
 * Converts numbers to text and back under formats with chosen separators and checks that both
 * directions agree, that texts outside the format are refused with one fixed error, and that the
 * sections of a format decide how positive, zero and negative values look. Most checks feed the
 * result of one direction into the other. Each test makes its own formatters, so no setting
 * carries over from one to the next.
 */
#include <platform/ui/format/NumberFormatter.h>

#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/Number.h>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/Printers.h>

using namespace ui;

namespace {

core::Ref<NumberFormatter> germanStyle()
{
    auto formatter = core::make<NumberFormatter>();
    // The pattern keeps "," for thousands and "." for decimals, whatever separators are set below;
    // with those, 1234.5 is written as 1.234,50.
    formatter->setFormat(QStringLiteral("#,##0.00"));
    formatter->setDecimalSeparator(QStringLiteral(","));
    formatter->setThousandSeparator(QStringLiteral("."));
    return formatter;
}

} // namespace

// With "," as decimal and "." as thousands separator, a number written with both reads
// exactly and is written back unchanged.
TEST(NumberFormatter, ReadsAndWritesWithSwappedSeparators)
{
    auto formatter = germanStyle();
    EXPECT_TRUE(formatter->hasThousandSeparators());
    // All have two decimals because "0.00" always writes two; "12,5" would come back as "12,50"
    // and fail the comparison.
    const QString texts[] = {QStringLiteral("1.234.567,89"), QStringLiteral("12,50"),
                             QStringLiteral("0,05"), QStringLiteral("-3.000,00")};
    for (const QString &text : texts) {
        core::Id value;
        QString error;
        ASSERT_TRUE(formatter->getObjectValueForStringErrorDescription(&value, text, &error))
            << text.toStdString();
        EXPECT_EQ(formatter->stringForObjectValue(value), text);
    }
    core::Id value;
    ASSERT_TRUE(formatter->getObjectValueForStringErrorDescription(
        &value, QStringLiteral("1.234,5"), nullptr));
    // The value itself holds 1234.5 without padding; the second decimal appears when the format
    // writes it.
    EXPECT_EQ(core::cast<core::DecimalNumber>(value)->stringValue(), QStringLiteral("1234.5"));
    EXPECT_EQ(formatter->stringForObjectValue(value), QStringLiteral("1.234,50"));
    EXPECT_EQ(formatter->stringForObjectValue(core::Number::withInt(1234567)),
              QStringLiteral("1.234.567,00"));
}

// Texts the format does not accept are refused with the fixed text, the value untouched.
TEST(NumberFormatter, RefusesTextsOutsideTheFormat)
{
    auto formatter = germanStyle();
    // Thousands groups need exactly three digits, which rules out "12.34,5", "1.00" and
    // "1.2345,6". "1,2,3" has two decimal separators, and "5-" has its sign at the wrong end.
    const QString refused[] = {
        QStringLiteral("abc"),      QStringLiteral("1,2,3"), QStringLiteral("12.34,5"),
        QStringLiteral("1..000"),   QStringLiteral("1.00"),  QStringLiteral(","),
        QStringLiteral("--5"),      QStringLiteral("5-"),    QStringLiteral("1 000"),
        QStringLiteral("1.2345,6"), QStringLiteral("0x10"),  QStringLiteral("1e5"),
    };
    for (const QString &text : refused) {
        // Starts as 7 rather than null, so that a refusal which cleared or overwrote the value
        // would show.
        core::Id value = core::Number::withInt(7);
        QString error;
        EXPECT_FALSE(formatter->getObjectValueForStringErrorDescription(&value, text, &error))
            << text.toStdString();
        EXPECT_EQ(error, QStringLiteral("Invalid number")) << text.toStdString();
        EXPECT_TRUE(core::isEqual(value, core::Number::withInt(7))) << text.toStdString();
    }
    // Without floats "1,5" is refused, but "1.500" passes because its dot groups thousands and the
    // number is 1500. Null for the value and the error is allowed when just the answer matters.
    formatter->setAllowsFloats(false);
    EXPECT_FALSE(formatter->getObjectValueForStringErrorDescription(nullptr, QStringLiteral("1,5"),
                                                                    nullptr));
    EXPECT_TRUE(formatter->getObjectValueForStringErrorDescription(nullptr, QStringLiteral("1.500"),
                                                                   nullptr));
}

// The sections: positive, zero and negative; two sections are positive and negative; a
// lone section gives negatives a minus sign. "#" digits show only when needed.
TEST(NumberFormatter, Sections)
{
    struct Case
    {
        const char *format;
        double value;
        const char *text;
    };
    // The third section's parentheses replace the minus sign, so -1234.5 becomes "(1,234.50)",
    // while the lone "0.##" writes "-2.5". In the last case 0.25 lies exactly between 0.2 and 0.3
    // and is rounded up.
    const Case cases[] = {
        {"#,##0.00;0.00;(#,##0.00)", 1234.5, "1,234.50"},
        {"#,##0.00;zero;(#,##0.00)", 0, "zero"},
        {"#,##0.00;0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        {"0.00;[0.00]", -2.25, "[2.25]"},
        {"0.##", -2.5, "-2.5"},
        {"0.##", 2, "2"},
        {"$#,##0", 1234567, "$1,234,567"},
        {"000", 7, "007"},
        {"0.0", 0.25, "0.3"},
    };
    for (const Case &c : cases) {
        auto formatter = core::make<NumberFormatter>();
        formatter->setDecimalSeparator(QStringLiteral("."));
        formatter->setThousandSeparator(QStringLiteral(","));
        formatter->setFormat(QString::fromLatin1(c.format));
        const QString text = formatter->stringForObjectValue(core::Number::withDouble(c.value));
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.format << " " << c.value;
        // These two cannot be read back to their value: "zero" has no digits, and 0.3 has lost the
        // 0.25 it came from.
        if (text != QStringLiteral("zero") && c.value != 0.25) {
            core::Id back;
            ASSERT_TRUE(formatter->getObjectValueForStringErrorDescription(&back, text, nullptr))
                << c.text;
            // Reading must recognise the section as well: "[2.25]" has to give -2.25.
            EXPECT_DOUBLE_EQ(core::cast<core::Number>(back)->doubleValue(), c.value) << c.text;
        }
    }
}

// Damaged texts answer a value or the error, never a crash.
TEST(NumberFormatter, DamagedTexts)
{
    auto formatter = germanStyle();
    // A damaged copy may still be a valid number, so acceptance is no failure; a refusal must
    // carry the fixed error.
    forEachDamagedCopy(QByteArrayLiteral("-1.234.567,89"), [&](const QByteArray &bad) {
        core::Id value;
        QString error;
        if (!formatter->getObjectValueForStringErrorDescription(&value, QString::fromUtf8(bad),
                                                                &error)) {
            EXPECT_EQ(error, QStringLiteral("Invalid number"));
        }
    });
}
