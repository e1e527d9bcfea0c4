/*
 * Checks dates as moments on a scale of seconds that starts in 2001: conversion to and from 1970
 * seconds, text, ordering, equality with calendar dates, and calls made by class and method name.
 * Every test runs through a fixture that sets the default time zone to GMT first, which keeps the
 * expected texts independent of the machine.
 */
#include <tests/support/Printers.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Date.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/TimeZone.h>

#include <gtest/gtest.h>

using namespace core;

namespace {

// Pins the process's default time zone for the test and restores the system's after.
class DefaultZone : public ::testing::Test
{
protected:
    void SetUp() override { TimeZone::setDefaultTimeZone(TimeZone::gmt()); }
    // An empty reference drops the pinned zone, so tests that run later in this process do not
    // inherit GMT.
    void TearDown() override { TimeZone::setDefaultTimeZone({}); }
};

using DateTest = DefaultZone;

} // namespace

TEST_F(DateTest, CountsFromTheReferenceDate)
{
    // 1970 to 2001 is 31 years with 8 leap days, 11323 days of 86400 seconds, which gives
    // 978307200.
    Ref<Date> ref = Date::dateWithTimeIntervalSince1970(978307200);
    EXPECT_EQ(ref->timeIntervalSinceReferenceDate(), 0.0);
    EXPECT_EQ(ref->description(), "2001-01-01 00:00:00 +0000");
    Ref<Date> later = ref->dateByAddingTimeInterval(90.5);
    EXPECT_EQ(later->timeIntervalSinceDate(ref), 90.5);
    EXPECT_EQ(later->timeIntervalSince1970(), 978307290.5);
    EXPECT_EQ(Date::distantFuture()->description(), "4001-01-01 00:00:00 +0000");
    EXPECT_EQ(Date::distantPast()->description(), "0001-01-01 00:00:00 +0000");
    Ref<Date> now = Date::date();
    // Only closeness can be asked for, since the clock moves on between the two calls.
    EXPECT_LT(std::abs(now->timeIntervalSinceNow()), 5.0);
    EXPECT_GT(now->timeIntervalSinceReferenceDate(), 7e8); // after 2023
}

TEST_F(DateTest, OrdersAndComparesByMoment)
{
    Ref<Date> a = Date::dateWithTimeIntervalSinceReferenceDate(10);
    Ref<Date> b = Date::dateWithTimeIntervalSinceReferenceDate(20);
    EXPECT_EQ(a->compare(b), -1);
    EXPECT_EQ(b->compare(a), 1);
    EXPECT_EQ(a->compare(Date::dateWithTimeIntervalSinceReferenceDate(10)), 0);
    // A missing date sorts before any real one, so comparing with it gives 1 and does not raise.
    EXPECT_EQ(a->compare({}), 1);
    EXPECT_EQ(a->earlierDate(b), a);
    EXPECT_EQ(a->laterDate(b), b);
    EXPECT_EQ(Date::distantFuture()->compare(Date::date()), 1);
    EXPECT_EQ(Date::distantPast()->compare(Date::date()), -1);
    // A calendar date is equal to a plain date of the same moment, whatever its zone.
    Ref<CalendarDate> berlin = CalendarDate::with(10, TimeZone::timeZoneWithName("Europe/Berlin"));
    EXPECT_TRUE(a->isEqual(berlin.get()));
    EXPECT_TRUE(berlin->isEqual(a.get()));
    // Equal objects must hash alike, or a hashed lookup with one kind of date would miss the
    // other.
    EXPECT_EQ(a->hash(), berlin->hash());
    EXPECT_FALSE(a->isEqual(b.get()));
    // The number 10 matches the date's seconds, but a number is never equal to a date.
    EXPECT_FALSE(a->isEqual(num(10).get()));
}

TEST_F(DateTest, IsReachedByName)
{
    EXPECT_EQ(Class::named("NSDate"), Date::staticClass());
    Id future = Class::named("NSDate")->perform("distantFuture").object();
    Ref<Date> d = Date::dateWithTimeIntervalSinceReferenceDate(5);
    EXPECT_EQ(d->perform("compare:", {Argument(future)}).longLongValue(), -1);
    // The key gives the double wrapped in an object, which is why it is unwrapped by a second call
    // by name.
    EXPECT_EQ(
        d->valueForKey("timeIntervalSinceReferenceDate")->perform("doubleValue").doubleValue(),
        5.0);
    EXPECT_EQ(textOf(d->valueForKey("description")), "2001-01-01 00:00:05 +0000");
}
