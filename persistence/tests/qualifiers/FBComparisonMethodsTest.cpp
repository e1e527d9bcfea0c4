/*
 * Checks the comparison operators that objects answer by selector name. A table of cases runs
 * through two routes, a perform on the receiver and performComparison, and both must give the same
 * result. The other tests pin what happens when a receiver has no order or lacks the operation.
 */
#include <persistence/qualifiers/FBComparisonMethods.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Date.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

using namespace keelstone;
using core::Id;

namespace {

Id s(const char *t)
{
    return core::str(QString::fromUtf8(t));
}

// The receiver finds the operation by its name, so op must carry the trailing colon of a
// one-argument selector.
bool byName(const Id &receiver, const char *op, const Id &other)
{
    return receiver->perform(op, {core::Argument(other)}).boolValue();
}

struct Case
{
    const char *op;
    Id receiver;
    Id argument;
    bool expected;
};

} // namespace

TEST(FBComparisonMethods, EveryObjectAnswersTheOperatorsByName)
{
    const auto a = core::Array::with({s("x"), s("y")});
    // The like operators look for a substring and take * as an ordinary character: b is found in
    // abc, *b* is not. Containment asks for array members, so the text xy does not contain x, and
    // the number 12 is not matched through its digits.
    const Case cases[] = {
        {"isEqualTo:", core::num(3), core::num(3.0), true},
        {"isEqualTo:", s("abc"), s("ABC"), false},
        {"isEqualTo:", s("abc"), nullptr, false},
        {"isNotEqualTo:", core::num(3), core::num(4), true},
        {"isNotEqualTo:", s("b"), s("b"), false},
        {"isLessThan:", core::num(2), core::num(3), true},
        {"isLessThan:", s("b"), s("a"), false},
        {"isLessThanOrEqualTo:", core::num(3), core::num(3), true},
        {"isGreaterThan:", core::Date::distantFuture(), core::Date::distantPast(), true},
        {"isGreaterThanOrEqualTo:", core::num(2), core::num(3), false},
        {"doesContain:", a, s("y"), true},
        {"doesContain:", a, s("z"), false},
        {"doesContain:", s("xy"), s("x"), false},
        {"isLike:", s("abc"), s("b"), true},
        {"isLike:", s("abc"), s("*b*"), false},
        {"isLike:", s("abc"), s(""), false},
        {"isLike:", s("aBc"), s("b"), false},
        {"isLike:", core::num(12), s("1"), false},
        {"isCaseInsensitiveLike:", s("aBc"), s("b"), true},
        {"isCaseInsensitiveLike:", s("aBc"), s(""), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + core::describe(c.receiver).toStdString() + " " +
                     core::describe(c.argument).toStdString());
        EXPECT_EQ(byName(c.receiver, c.op, c.argument), c.expected);
        EXPECT_EQ(performComparison(c.receiver, core::Selector(c.op), c.argument), c.expected);
    }
}

TEST(FBComparisonMethods, OrderingTestsOfObjectsWithoutOrderRaiseUnknownOperation)
{
    // Dictionaries have no compare:, which the ordering functions depend on, so the reason must
    // name that selector.
    const Id a = core::Dictionary::with({});
    try {
        (void)isLessThan(a, core::Dictionary::with({}));
        FAIL() << "no exception";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.name(), core::InvalidArgumentException);
        EXPECT_TRUE(e.reason().contains(QStringLiteral("compare:")));
    }
}

TEST(FBComparisonMethods, NotEqualOfObjectsWithoutOrderAsksIdentity)
{
    // Not-equal needs no compare: here: two separate objects differ, and one object does not
    // differ from itself.
    const Id a = core::make<core::Object>();
    const Id b = core::make<core::Object>();
    EXPECT_TRUE(isNotEqualTo(a, b));
    EXPECT_FALSE(isNotEqualTo(a, a));
    EXPECT_TRUE(byName(a, "isNotEqualTo:", nullptr));
}

TEST(FBComparisonMethods, AnOperationTheReceiverLacksFailsTheParameterAssertion)
{
    // A missing operation raises an internal inconsistency, not the invalid argument raised for a
    // missing order.
    try {
        (void)performComparison(core::num(1), core::Selector("isRoughly:"), core::num(1));
        FAIL() << "no exception";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.name(), core::InternalInconsistencyException);
        EXPECT_EQ(e.reason(),
                  QStringLiteral("Invalid parameter not satisfying: methodIMP != NULL"));
    }
}
