#include "SQLTestModel.h"

#include <persistence/objects/FBFalseQualifier.h>
#include <persistence/objects/FBInQualifier.h>
#include <persistence/objects/FBIntermediateQualifier.h>
#include <persistence/objects/FBKeyArrayQualifier.h>
#include <persistence/objects/FBKeyComparisonQualifier.h>
#include <persistence/objects/FBKeyIsNotNullQualifier.h>
#include <persistence/objects/FBKeyIsNullOrZeroQualifier.h>
#include <persistence/objects/FBKeyIsNullQualifier.h>
#include <persistence/objects/FBNotInQualifier.h>
#include <persistence/objects/FBSQLQualifier.h>

#include <platform/dbclient/FBNull.h>

using namespace sqltest;

namespace {

Ref<core::Array> values(std::initializer_list<Id> items)
{
    return core::Array::with(std::vector<Id>(items));
}

Id keyed(int pk)
{
    return core::Dictionary::with({{"pk", core::num(pk)}});
}

Ref<FBQualifier> null(const QString &key)
{
    return FBKeyIsNullQualifier::qualifierWithKey(key);
}

struct ConditionCase
{
    const char *name;
    // The fetched entity and the qualifier.
    std::function<std::pair<Ref<FBEntity>, Ref<FBQualifier>>(const Models &)> build;
};

const std::vector<ConditionCase> &conditionCases()
{
    static const std::vector<ConditionCase> cases = {
        {"not_equal_number", [](const Models &m) { return std::pair(m.typed, kv("count", "isNotEqualTo:", core::num(3))); }},
        {"nil_value", [](const Models &m) { return std::pair(m.typed, kv("count", "isNotEqualTo:", nullptr)); }},
        {"nil_value_inverted",
         [](const Models &m) { return std::pair(m.typed, kv("count", "isNotEqualTo:", nullptr, true, true)); }},
        {"null_marker_value",
         [](const Models &m) { return std::pair(m.typed, kv("count", "isEqualTo:", dbclient::FBNull::null())); }},
        {"like_case_insensitive",
         [](const Models &m) { return std::pair(m.typed, kv("text", "isLike:", core::str("O'Neil*"), false)); }},
        {"like_case_sensitive",
         [](const Models &m) { return std::pair(m.typed, kv("text", "isLike:", core::str("O'Ne?l*"))); }},
        {"equal_case_insensitive",
         [](const Models &m) { return std::pair(m.typed, kv("text", "isEqualTo:", core::str("O'Neil*"), false)); }},
        {"contains", [](const Models &m) { return std::pair(m.typed, kv("text", "doesContain:", core::str("Ne"))); }},
        {"ordering_operators",
         [](const Models &m) {
             return std::pair(m.typed, all({kv("count", "isLessThan:", core::num(1)), kv("count", "isGreaterThan:", core::num(2)),
                                            kv("count", "isLessThanOrEqualTo:", core::num(3)),
                                            kv("count", "isGreaterThanOrEqualTo:", core::num(4))}));
         }},
        {"key_path_value", [](const Models &m) { return std::pair(m.e, kv("owner.name", "isEqualTo:", core::str("x"))); }},
        {"conjunction_of_one",
         [](const Models &m) {
             return std::pair(m.typed, Ref<FBQualifier>(core::make<FBAndQualifier>(
                                           std::vector<Ref<FBQualifier>>{kv("count", "isEqualTo:", core::num(1))})));
         }},
        {"disjunction_of_three",
         [](const Models &m) {
             return std::pair(m.typed, any({kv("count", "isEqualTo:", core::num(1)), kv("count", "isEqualTo:", core::num(2)),
                                            null("text")}));
         }},
        {"conjunction_inside_disjunction",
         [](const Models &m) {
             return std::pair(m.typed, any({kv("count", "isEqualTo:", core::num(1)),
                                            all({kv("count", "isGreaterThan:", core::num(2)),
                                                 kv("text", "isNotEqualTo:", core::str("x"))})}));
         }},
        {"null_tests",
         [](const Models &m) {
             return std::pair(m.e, all({null("name"), FBKeyIsNotNullQualifier::qualifierWithKey("ownerKey")}));
         }},
        {"null_or_zero",
         [](const Models &m) { return std::pair(m.typed, FBKeyIsNullOrZeroQualifier::qualifierWithKey("count")); }},
        {"false_qualifier",
         [](const Models &m) { return std::pair(m.typed, Ref<FBQualifier>(FBFalseQualifier::qualifierForEntity(m.typed))); }},
        {"key_comparison",
         [](const Models &m) {
             return std::pair(m.e, Ref<FBQualifier>(FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(
                                       "name", op("isNotEqualTo:"), "owner.name")));
         }},
        {"in_numbers",
         [](const Models &m) {
             return std::pair(m.typed, Ref<FBQualifier>(core::make<FBInQualifier>(
                                           "count", values({core::num(1), core::num(2), core::num(3)}))));
         }},
        {"in_texts",
         [](const Models &m) {
             return std::pair(m.typed, Ref<FBQualifier>(core::make<FBInQualifier>(
                                           "text", values({core::str("a"), core::str("it's")}))));
         }},
        {"in_nothing",
         [](const Models &m) {
             return std::pair(m.typed, Ref<FBQualifier>(core::make<FBInQualifier>("count", values({}))));
         }},
        {"not_in_numbers",
         [](const Models &m) {
             return std::pair(m.typed, Ref<FBQualifier>(FBNotInQualifier::qualifierWithKeyArray(
                                           "count", values({core::num(1), core::num(2)}))));
         }},
        {"not_in_nothing",
         [](const Models &m) {
             return std::pair(m.typed, Ref<FBQualifier>(FBNotInQualifier::qualifierWithKeyArray("count", values({}))));
         }},
        {"key_array_any",
         [](const Models &m) {
             return std::pair(m.document, Ref<FBQualifier>(FBKeyArrayQualifier::qualifierWithKeyAndArray(
                                              "categories", false, values({keyed(3), keyed(4)}))));
         }},
        {"key_array_all",
         [](const Models &m) {
             return std::pair(m.document, Ref<FBQualifier>(FBKeyArrayQualifier::qualifierWithKeyAndArray(
                                              "categories", true, values({keyed(3), keyed(4)}))));
         }},
        {"key_array_any_of_nothing",
         [](const Models &m) {
             return std::pair(m.document,
                              Ref<FBQualifier>(core::make<FBKeyArrayQualifier>("categories", false, values({}))));
         }},
        {"key_array_all_of_nothing",
         [](const Models &m) {
             return std::pair(m.document,
                              Ref<FBQualifier>(core::make<FBKeyArrayQualifier>("categories", true, values({}))));
         }},
        {"raw_sql",
         [](const Models &m) {
             return std::pair(m.document, Ref<FBQualifier>(FBSQLQualifier::qualifierWithSQL(
                                              "t0.\"PK\" NOT IN (SELECT \"DOCUMENT_PK\" FROM \"JOIN_TABLE\")")));
         }},
        // The destinations of a flattened relationship for one source object.
        {"flattened_two_steps",
         [](const Models &m) {
             return std::pair(m.category, Ref<FBQualifier>(FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
                                              m.document->relationshipNamed("categories"),
                                              core::Dictionary::with({{"pk", core::num(5)}}))));
         }},
        {"flattened_three_steps",
         [](const Models &m) {
             return std::pair(m.group, Ref<FBQualifier>(FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
                                           m.document->relationshipNamed("groups"),
                                           core::Dictionary::with({{"pk", core::num(5)}}))));
         }},
    };
    return cases;
}

TEST(FBSQLExpression, ConditionsMatchTheirGoldenTexts)
{
    const Models m;
    for (const auto &c : conditionCases()) {
        SCOPED_TRACE(c.name);
        auto [entity, qualifier] = c.build(m);
        auto s = select(entity, qualifier);
        EXPECT_EQ(s->whereClauseString(), golden("conditions", c.name));
    }
}

// The whole statements around two conditions: the key path's join, and the aliases of
// the subqueries, which are their own.
TEST(FBSQLExpression, ConditionStatementsMatchTheirGoldenTexts)
{
    const Models m;
    EXPECT_EQ(select(m.e, kv("owner.name", "isEqualTo:", core::str("x")))->statement(),
              golden("conditions", "key_path_statement"));
    EXPECT_EQ(select(m.category, FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
                                     m.document->relationshipNamed("categories"),
                                     core::Dictionary::with({{"pk", core::num(5)}})))
                  ->statement(),
              golden("conditions", "flattened_statement"));
}

TEST(FBSQLExpression, ConditionThatRendersNothingLeavesNoWhere)
{
    const Models m;
    const std::vector<Ref<FBQualifier>> none;
    auto empty = Ref<FBQualifier>(core::make<FBAndQualifier>(std::vector<Ref<FBQualifier>>{
        core::make<FBAndQualifier>(none), core::make<FBOrQualifier>(none)}));
    auto s = select(m.p, empty);
    EXPECT_TRUE(s->whereClauseString().isNull());
    EXPECT_EQ(s->statement(), "SELECT t0.\"PK\",t0.\"NAME\" FROM \"P\" as t0;");
}

TEST(FBSQLExpression, ReadFormatsWrapTheColumn)
{
    Models m;
    m.e->attributeNamed("name")->setReadFormat("UPPER(%P)");
    m.p->attributeNamed("name")->setReadFormat("TRIM(%P)");
    EXPECT_EQ(select(m.e, kv("name", "isEqualTo:", core::str("A")))->whereClauseString(), "UPPER(t0.\"NAME\") = 'A'");
    EXPECT_EQ(select(m.e, kv("owner.name", "isEqualTo:", core::str("A")))->whereClauseString(),
              "TRIM(t1.\"NAME\") = 'A'");
    // Null tests and key comparisons find the attribute without paths.
    EXPECT_EQ(select(m.e, null("owner.name"))->whereClauseString(), "t1.\"NAME\" IS NULL");
}

TEST(FBSQLExpression, OperatorTable)
{
    const char *selectors[][2] = {{"isEqualTo:", "="},       {"isNotEqualTo:", "<>"},         {"isLessThan:", "<"},
                                  {"isGreaterThan:", ">"},   {"isLessThanOrEqualTo:", "<="}, {"isGreaterThanOrEqualTo:", ">="},
                                  {"doesContain:", "contains"}, {"isLike:", "like"}};
    for (const auto &[selector, sql] : selectors)
        EXPECT_EQ(FBSQLExpression::sqlStringForSelectorValue(op(selector), nullptr), QString::fromLatin1(sql));
    EXPECT_TRUE(FBSQLExpression::sqlStringForSelectorValue(op("isCaseInsensitiveLike:"), nullptr).isNull());
}

TEST(FBSQLExpression, ConditionsThatCannotBeWrittenRaise)
{
    const Models m;
    EXPECT_EQ(raised([&] { (void)select(m.typed, kv("text", "isCaseInsensitiveLike:", core::str("a"))); }),
              "NSInvalidArgumentException: Unsupported operator isCaseInsensitiveLike:");
    // A text that is no number never reaches a numeric column's condition.
    EXPECT_EQ(raised([&] { (void)select(m.typed, kv("count", "isEqualTo:", core::str("1 OR 1=1"))); }),
              "FBGeneralAdaptorException: Invalid value for count (INTEGER)");
    EXPECT_EQ(raised([&] { (void)select(m.e, FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(
                                                 "name", op("isEqualTo:"), "\"x\"")); }),
              "NSInternalInconsistencyException: Invalid path \"x\"!");
    EXPECT_EQ(raised([&] { (void)select(m.document, FBKeyArrayQualifier::qualifierWithKeyAndArray(
                                                        "toJoin", false, values({keyed(1)}))); }),
              "NSInternalInconsistencyException: toJoin is no relationship through a join table");

    Models multi;
    auto toJoin = multi.document->relationshipNamed("toJoin");
    toJoin->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(multi.document->attributeNamed("title"),
                                                                        multi.joinRow->attributeNamed("categoryKey")));
    EXPECT_EQ(raised([&] {
                  (void)select(multi.category, FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
                                                   multi.document->relationshipNamed("categories"),
                                                   core::Dictionary::with({{"pk", core::num(5)}})));
              }),
              "NSInternalInconsistencyException: Flattened relationships must not contain multi join relationships");
}

} // namespace
