/*
 * Checks the plain types Range, Point, Size and Rect, and Value, which wraps them as objects. The
 * first tests cover arithmetic and text forms; the later ones wrap values, compare them and send
 * them through an archive.
 */
#include "RoundTrip.h"
#include <tests/support/Printers.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Geometry.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/Value.h>

#include <gtest/gtest.h>

using namespace core;

TEST(Value, RangeQueries)
{
    // Covers positions 3 to 6. max is the first position after them, 7, so the range fits a length
    // of 7 but not one of 6.
    Range r(3, 4);
    EXPECT_EQ(r.max(), 7);
    EXPECT_TRUE(r.containsLocation(3));
    EXPECT_FALSE(r.containsLocation(7));
    EXPECT_TRUE(r.isWithin(7));
    EXPECT_FALSE(r.isWithin(6));
    EXPECT_FALSE(Range(-1, 2).isWithin(10));
    EXPECT_FALSE(Range(2, -1).isWithin(10));
    // An empty range at the very end counts as inside, which AttributedString needs for appending.
    EXPECT_TRUE(Range(10, 0).isWithin(10));
    // Runs from the larger start, 5, to the smaller end, 7.
    EXPECT_EQ(r.intersection(Range(5, 10)), Range(5, 2));
    EXPECT_TRUE(r.intersection(Range(8, 2)).isEmpty());
    // The gap between the ranges is included: from 3 up to 12 gives length 9.
    EXPECT_EQ(r.unionWith(Range(10, 2)), Range(3, 9));
    EXPECT_TRUE(Range::notFound().isNotFound());
    EXPECT_FALSE(r.isNotFound());
}

TEST(Value, RectQueries)
{
    Rect a(0, 0, 10, 20), b(5, 10, 10, 20);
    EXPECT_EQ(a.intersection(b), Rect(5, 10, 5, 10));
    EXPECT_EQ(a.unionRect(b), Rect(0, 0, 15, 30));
    EXPECT_TRUE(a.intersectsRect(b));
    EXPECT_FALSE(a.intersectsRect(Rect(10, 0, 5, 5))); // touching edges do not overlap
    EXPECT_TRUE(a.intersection(Rect(10, 0, 5, 5)).isEmpty());
    EXPECT_EQ(a.unionRect(Rect()), a);
    EXPECT_TRUE(a.containsPoint({0, 0}));
    EXPECT_FALSE(a.containsPoint({10, 5}));
    EXPECT_EQ(a.offsetBy(1, 2), Rect(1, 2, 10, 20));
    // Both sides move in, so the width loses 2 * 1 and the height 2 * 2.
    EXPECT_EQ(a.insetBy(1, 2), Rect(1, 2, 8, 16));
    EXPECT_EQ(a.midX(), 5);
    EXPECT_EQ(a.maxY(), 20);
}

TEST(Value, TextForms)
{
    EXPECT_EQ(Range(5, 3).toString(), "{5, 3}");
    EXPECT_EQ(Range::fromString(u"{5, 3}"), Range(5, 3));
    // A missing number reads as 0, and text without numbers gives zeros, not an error.
    EXPECT_EQ(Range::fromString(u"{7}"), Range(7, 0));
    EXPECT_EQ(Range::fromString(u"nothing"), Range(0, 0));
    EXPECT_EQ((Point{1.5, -2}).toString(), "{1.5, -2}");
    EXPECT_EQ(Point::fromString(u"{1.5, -2}"), (Point{1.5, -2}));
    EXPECT_EQ(Point::fromString(u"{x=3.000000; y=4.500000}"), (Point{3, 4.5}));
    EXPECT_EQ(Size::fromString(u"{2e1, .5}"), (Size{20, 0.5}));
    Rect r(1, 2, 30, 40.25);
    EXPECT_EQ(r.toString(), "{{1, 2}, {30, 40.25}}");
    EXPECT_EQ(Rect::fromString(r.toString()), r);
}

TEST(Value, WrapsValuesAsObjects)
{
    Ref<Value> range = Value::valueWithRange({2, 5});
    EXPECT_EQ(range->rangeValue(), Range(2, 5));
    // Asking for another kind than the one wrapped answers a zero value and raises nothing.
    EXPECT_TRUE(range->pointValue() == Point{});
    EXPECT_TRUE(range->isEqual(Value::valueWithRange({2, 5}).get()));
    EXPECT_EQ(range->hash(), Value::valueWithRange({2, 5})->hash());
    EXPECT_FALSE(range->isEqual(Value::valueWithRange({2, 6}).get()));
    // The same two doubles under different types: the type takes part in equality.
    EXPECT_FALSE(Value::valueWithPoint({1, 2})->isEqual(Value::valueWithSize({1, 2}).get()));
    EXPECT_EQ(range->description(), "{2, 5}");
    EXPECT_EQ(Value::valueWithRect({0, 0, 10, 20})->description(), "{{0, 0}, {10, 20}}");
    EXPECT_EQ(Value::valueWithRect({0, 0, 10, 20})->objCType(), "{Rect={Point=dd}{Size=dd}}");
    Ref<Value> flag = Value::valueWithBytesObjCType(QByteArray(1, '\1'), "c");
    EXPECT_EQ(flag->objCType(), "c");
    EXPECT_EQ(flag->description(), "<01>");
    EXPECT_FALSE(flag->isEqual(num(1).get()));
    EXPECT_EQ(Class::named("NSValue"), Value::staticClass());
    EXPECT_EQ(textOf(range->valueForKey("objCType")), "{Range=qq}");
}

TEST(Value, CodingRoundTrip)
{
    // The last value starts with a zero byte, hence its explicit size of 2.
    const Ref<Value> values[] = {
        Value::valueWithRange({3, 9}),
        Value::valueWithRange(Range::notFound()),
        Value::valueWithPoint({1.5, -2}),
        Value::valueWithSize({640, 480}),
        Value::valueWithRect({1, 2, 3, 4}),
        Value::valueWithBytesObjCType(QByteArray("\0\1", 2), "s"),
    };
    for (const Ref<Value> &v : values) {
        Ref<Value> back = archivedAndRead(v);
        EXPECT_TRUE(back->isEqual(v.get())) << v->description().toStdString();
        EXPECT_EQ(back->objCType(), v->objCType());
    }
}
