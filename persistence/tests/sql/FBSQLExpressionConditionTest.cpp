/*
 * Turns qualifiers into SELECT statements and compares the generated WHERE clause, the whole
 * statement or the raised exception with an expected text, without a database. The qualifiers are
 * resolved against the entities of a Models object, which select() needs together with the
 * qualifier. Tests that set read formats or add a join build a Models of their own that is not
 * const, so a change ends with the test that made it. The table from conditionCases() also carries
 * the keys that the live test expects, so a new case needs both a golden text and those keys.
 */
#include <persistence/testing/SQLCases.h>

#include <persistence/objects/FBObject.h>

using namespace sqltest;

namespace {

// The case name is also the key of the golden text, so renaming a case means renaming its text.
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
    // The select runs on Category although the relationship belongs to Document, so the condition
    // goes from the relationship's destination back to its source.
    EXPECT_EQ(select(m.category, FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
                                     m.document->relationshipNamed("categories"),
                                     core::Dictionary::with({{"pk", core::num(5)}})))
                  ->statement(),
              golden("conditions", "flattened_statement"));
}

// An empty And and an empty Or inside another And render nothing, and that has to carry through to
// the outer level. The clause is then a null string and the statement has no WHERE keyword, so all
// rows of P are selected; the empty Or does not act as a false condition.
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

// The aliased column takes the place of %P and the compared value stays unwrapped. On a key path
// the format comes from the attribute at its end: owner.name uses TRIM from P on alias t1, not
// UPPER from E.
TEST(FBSQLExpression, ReadFormatsWrapTheColumn)
{
    Models m;
    m.e->attributeNamed("name")->setReadFormat("UPPER(%P)");
    m.p->attributeNamed("name")->setReadFormat("TRIM(%P)");
    EXPECT_EQ(select(m.e, kv("name", "isEqualTo:", core::str("A")))->whereClauseString(),
              "UPPER(t0.\"NAME\") = 'A'");
    EXPECT_EQ(select(m.e, kv("owner.name", "isEqualTo:", core::str("A")))->whereClauseString(),
              "TRIM(t1.\"NAME\") = 'A'");
    // Null tests and key comparisons find the attribute without paths.
    EXPECT_EQ(select(m.e, null("owner.name"))->whereClauseString(), "t1.\"NAME\" IS NULL");
}

// A null string is the answer for a selector that has no SQL operator; building a condition with
// that selector raises instead.
TEST(FBSQLExpression, OperatorTable)
{
    const char *selectors[][2] = {{"isEqualTo:", "="},
                                  {"isNotEqualTo:", "<>"},
                                  {"isLessThan:", "<"},
                                  {"isGreaterThan:", ">"},
                                  {"isLessThanOrEqualTo:", "<="},
                                  {"isGreaterThanOrEqualTo:", ">="},
                                  {"doesContain:", "contains"},
                                  {"isLike:", "like"}};
    for (const auto &[selector, sql] : selectors)
        EXPECT_EQ(FBSQLExpression::sqlStringForSelectorValue(op(selector), nullptr),
                  QString::fromLatin1(sql));
    EXPECT_TRUE(
        FBSQLExpression::sqlStringForSelectorValue(op("isCaseInsensitiveLike:"), nullptr).isNull());
}

// The exceptions come from select() itself, before a statement text is asked for.
TEST(FBSQLExpression, ConditionsThatCannotBeWrittenRaise)
{
    const Models m;
    EXPECT_EQ(raised([&] {
                  (void)select(m.typed, kv("text", "isCaseInsensitiveLike:", core::str("a")));
              }),
              "NSInvalidArgumentException: Unsupported operator isCaseInsensitiveLike:");
    // A text that is no number never reaches a numeric column's condition.
    EXPECT_EQ(
        raised([&] { (void)select(m.typed, kv("count", "isEqualTo:", core::str("1 OR 1=1"))); }),
        "FBGeneralAdaptorException: Invalid value for count (INTEGER)");
    // The right key is looked up as a path of the entity, so a quoted column name is refused
    // rather than copied into the SQL.
    EXPECT_EQ(raised([&] {
                  (void)select(
                      m.e, FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(
                               "name", op("isEqualTo:"), "\"x\""));
              }),
              "NSInternalInconsistencyException: Invalid path \"x\"!");
    // A key array needs a relationship that passes through a join table, while toJoin ends at the
    // join rows.
    EXPECT_EQ(raised([&] {
                  (void)select(m.document, FBKeyArrayQualifier::qualifierWithKeyAndArray(
                                               "toJoin", false, values({keyed(1)})));
              }),
              "NSInternalInconsistencyException: toJoin is no relationship through a join table");

    // A second set of models keeps the added join away from m. With two joins on toJoin, the
    // flattened categories relationship can no longer be written as a condition.
    Models multi;
    auto toJoin = multi.document->relationshipNamed("toJoin");
    toJoin->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(
        multi.document->attributeNamed("title"), multi.joinRow->attributeNamed("categoryKey")));
    EXPECT_EQ(raised([&] {
                  (void)select(multi.category,
                               FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
                                   multi.document->relationshipNamed("categories"),
                                   core::Dictionary::with({{"pk", core::num(5)}})));
              }),
              "NSInternalInconsistencyException: Flattened relationships must not contain multi "
              "join relationships");
}

} // namespace

namespace {

// Stored objects of a key array are written by their primary key.
TEST(FBSQLExpression, KeyArrayOfStoredObjects)
{
    // The object holds nothing but its key, which is enough: the condition compares CATEGORY_PK in
    // the join table and never reads the category's own table.
    const Models m;
    auto category = FBObject::createObjectForEntity(m.category);
    category->setValuesForAttributes({core::num(3)}, {m.category->attributeNamed("pk")});
    category->setValid();
    auto q = FBKeyArrayQualifier::qualifierWithKeyAndArray("categories", true, values({category}));
    EXPECT_EQ(
        select(m.document, q)->whereClauseString(),
        "(t0.\"PK\" IN (SELECT \"DOCUMENT_PK\" FROM \"JOIN_TABLE\" WHERE \"CATEGORY_PK\" = 3))");
}

} // namespace
