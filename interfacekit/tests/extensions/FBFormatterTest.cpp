#include "../PaneloreTestEnvironment.h"

#include <interfacekit/extensions/FBFormatter.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Number.h>

#include <QLocale>

#include <tests/support/Printers.h>

using panelore::FBFormatter;

TEST(FBFormatter, ReadsAndWritesDates)
{
    auto formatter = core::make<FBFormatter>();
    formatter->setDateFormat(QStringLiteral("%d.%m.%Y"));
    const auto date = core::cast<core::CalendarDate>(
        formatter->objectValueForString(QStringLiteral("24.12.2024")));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->dayOfMonth(), 24);
    EXPECT_EQ(date->monthOfYear(), 12);
    EXPECT_EQ(date->yearOfCommonEra(), 2024);
    EXPECT_EQ(formatter->stringForObjectValue(date), QStringLiteral("24.12.2024"));
    // This text fits the pattern, but February 2024 has 29 days; the result must be null, not a
    // date carried over into March.
    EXPECT_EQ(formatter->objectValueForString(QStringLiteral("31.02.2024")), nullptr);
    EXPECT_EQ(formatter->objectValueForString(QStringLiteral("yesterday")), nullptr);
}

// The separators follow the locale the suite runs in: "," as the decimal separator (and "."
// for thousands) where the locale has a comma, the locale's own where it has a point.
TEST(FBFormatter, ReadsNumbersInTheLocalesSeparators)
{
    const QString separator = FBFormatter::decimalSeparator();
    EXPECT_EQ(separator, QLocale::system().decimalPoint());
    const bool comma = separator == QLatin1String(",");
    auto formatter = core::make<FBFormatter>();
    formatter->setNumberFormat(QStringLiteral("#,##0.0"));
    const QString text = comma ? QStringLiteral("1.234,5") : QStringLiteral("1,234.5");
    const core::Id value = formatter->objectValueForString(text);
    const auto number = core::cast<core::Number>(value);
    // On failure the message shows what the parser returned instead of a number.
    ASSERT_TRUE(number) << core::describe(value).toStdString();
    EXPECT_DOUBLE_EQ(number->doubleValue(), 1234.5);
    EXPECT_EQ(formatter->stringForObjectValue(value), text);

    // Separators given read alike in every locale.
    formatter->setNumberFormatDecimalSeparatorThousandSeparator(
        QStringLiteral("#,##0.0"), QStringLiteral(","), QStringLiteral("."));
    const auto german =
        core::cast<core::Number>(formatter->objectValueForString(QStringLiteral("1.234,5")));
    ASSERT_TRUE(german);
    EXPECT_DOUBLE_EQ(german->doubleValue(), 1234.5);
    // -2.25 is exact in binary, so one decimal is a true tie: it goes away from zero to -2,3,
    // where half-to-even would give -2,2.
    EXPECT_EQ(formatter->stringForObjectValue(core::Number::withDouble(-2.25)),
              QStringLiteral("-2,3"));
}
