#include <platform/ui/format/DateFormatter.h>

#include <platform/core/values/CalendarDate.h>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/Printers.h>

using namespace ui;

// After a day, month and year format a text in it reads as that date and is written back
// the same; impossible dates and other texts are refused with the fixed text. The
// natural-language flag, kept as set, gives the same answers.
TEST(DateFormatter, ReadsTextsInItsFormat)
{
    struct Case
    {
        const char *text;
        int year, month, day; // 0: refused
    };
    const Case cases[] = {
        {"17.12.2026", 2026, 12, 17}, {"01.01.2001", 2001, 1, 1}, {"29.02.2024", 2024, 2, 29},
        {"29.02.2023", 0, 0, 0},      {"31.04.2026", 0, 0, 0},    {"32.01.2026", 0, 0, 0},
        {"17.13.2026", 0, 0, 0},      {"2026-12-17", 0, 0, 0},    {"17.12.2026x", 0, 0, 0},
        {"tomorrow", 0, 0, 0},        {"17.12.", 0, 0, 0},
    };
    for (bool natural : {false, true}) {
        auto formatter = DateFormatter::initWithDateFormatAllowNaturalLanguage(
            QStringLiteral("%d.%m.%Y"), natural);
        EXPECT_EQ(formatter->allowsNaturalLanguage(), natural);
        for (const Case &c : cases) {
            core::Id value;
            QString error;
            const bool read = formatter->getObjectValueForStringErrorDescription(
                &value, QString::fromLatin1(c.text), &error);
            EXPECT_EQ(read, c.year != 0) << c.text << " natural " << natural;
            if (!read) {
                EXPECT_EQ(error, QStringLiteral("Invalid date")) << c.text;
                EXPECT_FALSE(value) << c.text;
                continue;
            }
            auto date = core::cast<core::CalendarDate>(value);
            ASSERT_TRUE(date) << c.text;
            EXPECT_EQ(date->yearOfCommonEra(), c.year) << c.text;
            EXPECT_EQ(date->monthOfYear(), c.month) << c.text;
            EXPECT_EQ(date->dayOfMonth(), c.day) << c.text;
            EXPECT_EQ(formatter->stringForObjectValue(date), QString::fromLatin1(c.text));
        }
    }
    auto formatter = core::make<DateFormatter>(QStringLiteral("%d.%m.%Y"), false);
    core::Id value = core::make<core::CalendarDate>();
    EXPECT_TRUE(formatter->getObjectValueForStringErrorDescription(&value, QString(), nullptr));
    EXPECT_FALSE(value);
}

// Damaged texts answer a date or the error, never a crash.
TEST(DateFormatter, DamagedTexts)
{
    auto formatter = core::make<DateFormatter>(QStringLiteral("%d.%m.%Y %H:%M"), false);
    forEachDamagedCopy(QByteArrayLiteral("17.12.2026 23:55"), [&](const QByteArray &bad) {
        core::Id value;
        QString error;
        if (!formatter->getObjectValueForStringErrorDescription(&value, QString::fromUtf8(bad),
                                                                &error)) {
            EXPECT_EQ(error, QStringLiteral("Invalid date"));
        }
    });
}
