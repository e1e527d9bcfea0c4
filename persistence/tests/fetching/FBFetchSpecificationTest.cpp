/*
 * Checks when a fetch for one numeric key can be widened into a fetch for a window of neighbouring
 * keys, and what the widened specification carries over. The tests build qualifiers through one
 * helper, wrap them in specifications, and compare the answers of the expandability question with
 * those of the expansion itself. A last test covers the union, which only groups other
 * specifications. No database is involved: everything is read back from the objects in memory.
 */
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace keelstone;
using core::Ref;

namespace {

// Key-value descriptions show every operator as "=": the operators are checked apart.
Ref<FBQualifier> kv(const char *key, const char *op, const core::Id &value, bool invert = false)
{
    return FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValueInvert(key, core::Selector(op),
                                                                            value, invert);
}

} // namespace

// The window reaches the margin to both sides of the key, with its lower end held at 0. For key
// 500 and margin 75 it runs from 425 to 575, so the length is 150; for key 10 the lower end would
// be -65, so it runs from 0 to 85 and the length is 85.
TEST(FBFetchSpecification, AKeyWindowAroundAnEqualityWithANumber)
{
    const auto order = core::Array::with({FBSortOrdering::sortOrderingWithKey("docId", true)});
    const struct
    {
        int value;
        const char *qualifier;
        unsigned location, length;
    } cases[] = {{500, "(docId = 425 AND docId = 575)", 425, 150},
                 {10, "(docId = 0 AND docId = 85)", 0, 85}};
    for (const auto &c : cases) {
        auto fetchSpec =
            FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
                "Document", kv("docId", "isEqualTo:", core::num(c.value)), order);
        ASSERT_TRUE(fetchSpec->isExpandable());
        FBFetchSpecification::Range range;
        auto wide = fetchSpec->expandedFetchSpecificationWithMarginRange(75, &range);
        ASSERT_TRUE(wide);
        EXPECT_EQ(wide->qualifier()->description(), QString::fromUtf8(c.qualifier));
        auto window = core::cast<FBAndQualifier>(wide->qualifier());
        ASSERT_TRUE(window);
        // The description prints both bounds as equalities, so a swapped or wrong operator would
        // only show here.
        EXPECT_EQ(core::cast<FBKeyValueQualifier>(window->qualifiers()[0])->selector(),
                  core::Selector("isGreaterThanOrEqualTo:"));
        EXPECT_EQ(core::cast<FBKeyValueQualifier>(window->qualifiers()[1])->selector(),
                  core::Selector("isLessThanOrEqualTo:"));
        EXPECT_EQ(range.location, c.location);
        EXPECT_EQ(range.length, c.length);
        EXPECT_EQ(wide->entityName(), QStringLiteral("Document"));
        EXPECT_EQ(wide->sortOrderings()->count(), 1);
        EXPECT_TRUE(wide->detailKey().isNull());
        // The widened qualifier is a pair of bounds, no longer a single equality, so it cannot be
        // widened a second time.
        EXPECT_FALSE(wide->isExpandable());
        // The range argument may be left out when only the specification is wanted.
        EXPECT_TRUE(fetchSpec->expandedFetchSpecificationWithMarginRange(75));
    }
}

// Each entry breaks one condition: the value is a text, the key is a path, the operator is not
// equality, the test is inverted, two conditions are joined, or there is no qualifier.
TEST(FBFetchSpecification, OnlyAPlainEqualityWithANumberIsExpandable)
{
    const Ref<FBQualifier> cases[] = {
        kv("docId", "isEqualTo:", core::str("500")),
        kv("folder.docId", "isEqualTo:", core::num(500)),
        kv("docId", "isLessThan:", core::num(500)),
        kv("docId", "isEqualTo:", core::num(500), true),
        FBAndQualifier::qualifierWithQualifierArray(
            {kv("docId", "isEqualTo:", core::num(500)), kv("size", "isEqualTo:", core::num(1))}),
        nullptr,
    };
    for (const auto &q : cases) {
        auto fetchSpec =
            FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings("Document",
                                                                                         q, {});
        EXPECT_FALSE(fetchSpec->isExpandable()) << (q ? q->description().toStdString() : "nil");
        // Odd starting values show that a refused expansion leaves the caller's range untouched.
        FBFetchSpecification::Range range{7, 8};
        EXPECT_FALSE(fetchSpec->expandedFetchSpecificationWithMarginRange(75, &range));
        EXPECT_EQ(range.location, 7u);
        EXPECT_EQ(range.length, 8u);
    }
    // This qualifier would qualify by itself; the explicit false alone turns expansion off.
    auto notAsked = FBFetchSpecification::
        fetchSpecificationWithEntityNameQualifierSortOrderingsDetailKeyExpandable(
            "Document", kv("docId", "isEqualTo:", core::num(5)), {}, "title", false);
    EXPECT_FALSE(notAsked->isExpandable());
    EXPECT_EQ(notAsked->detailKey(), QStringLiteral("title"));
    EXPECT_EQ(notAsked->originalQualifier(), notAsked->qualifier());
    EXPECT_EQ(notAsked->sortOrderings()->count(), 0);
}

TEST(FBFetchSpecification, AUnionHoldsItsSpecifications)
{
    auto a = FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
        "Document", {}, {});
    auto b = FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings("Folder",
                                                                                          {}, {});
    auto list = core::MutableArray::with({a, b});
    auto u = FBUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(list);
    // Emptying the caller's list afterwards proves that the union keeps its own list of
    // specifications.
    list->removeAllObjects();
    ASSERT_EQ(u->fetchSpecifications()->count(), 2);
    EXPECT_EQ(u->fetchSpecifications()->objectAtIndex(1), core::Id(b));
    EXPECT_TRUE(u->entityName().isNull());
    EXPECT_FALSE(u->qualifier());
    EXPECT_TRUE(u->detailKey().isNull());
    EXPECT_FALSE(u->isExpandable());
}
