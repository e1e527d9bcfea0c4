/*
 * Checks the SELECT statements of FBSQLExpression: their text, the layout that maps result columns
 * to fetched and joined objects, the numbering of table aliases across branches, and the key paths
 * that must raise. A test that needs entities constructs its own Models, builds a statement
 * through select() or a static factory, and compares it with a golden text or a literal. The alias
 * test instead drives an expression by hand, where the order of registrations and branch switches
 * decides each result.
 */
#include <persistence/testing/SQLCases.h>

#include <persistence/qualifiers/FBKeyIsNullQualifier.h>

#include <platform/core/values/Value.h>

using namespace sqltest;

namespace {

TEST(FBSQLExpression, SelectStatementsMatchTheirGoldenTexts)
{
    const Models m;
    for (const auto &c : selectCases()) {
        // All cases share one loop, so the trace tells which one failed. The same name selects the
        // golden text, which means a new case needs a text under its own name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build(m)->statement(), golden("select", c.name));
    }
}

TEST(FBSQLExpression, RowLayoutListsTheFetchedObjectThenEachJoinedObject)
{
    const Models m;
    auto s = select(m.e, {}, sorted({{"owner.name", true}}));
    auto layout = s->entityAttributesArray();
    ASSERT_EQ(layout->count(), 2);
    auto first = core::cast<core::Dictionary>(layout->objectAtIndex(0));
    auto second = core::cast<core::Dictionary>(layout->objectAtIndex(1));
    ASSERT_TRUE(first && second);
    // The joined string fixes the order of the keys as well as their presence; ownerIndex and
    // detailKey belong to the joined object alone.
    EXPECT_EQ(first->allKeys()->componentsJoinedByString(","), "attributes,entity,range");
    EXPECT_EQ(second->allKeys()->componentsJoinedByString(","),
              "attributes,entity,range,ownerIndex,detailKey");
    EXPECT_EQ(first->objectForKey("entity"), m.e);
    EXPECT_EQ(second->objectForKey("entity"), m.p);
    // Ranges are start and length: the three columns of E fill positions 0 to 2, so the two of P
    // start at 3.
    EXPECT_EQ(core::cast<core::Value>(first->objectForKey("range"))->rangeValue(),
              core::Range(0, 3));
    EXPECT_EQ(core::cast<core::Value>(second->objectForKey("range"))->rangeValue(),
              core::Range(3, 2));
    // Index 0 points back to the first layout entry, and detailKey names the relationship on that
    // object which leads to this one.
    EXPECT_EQ(core::cast<core::Number>(second->objectForKey("ownerIndex"))->intValue(), 0);
    EXPECT_EQ(core::textOf(second->objectForKey("detailKey")), "owner");
    // The key attributes lead the fetched object's columns.
    auto attributes = core::cast<core::Array>(first->objectForKey("attributes"));
    EXPECT_EQ(attributes->objectAtIndex(0), m.e->attributeNamed("pk"));
}

TEST(FBSQLExpression, SelectOfGivenAttributesJoinsNothingAndIgnoresTheLock)
{
    const Models m;
    const std::vector<Ref<FBAttribute>> attributes = m.e->allAttributes();
    const auto query = FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
        "E", kv("pk", "isEqualTo:", core::num(7)), nullptr);
    auto locked = FBSQLExpression::selectStatementForAttributesLockFetchSpecificationEntity(
        attributes, true, query, m.e);
    auto unlocked = FBSQLExpression::selectStatementForAttributesLockFetchSpecificationEntity(
        attributes, false, query, m.e);
    // P is absent here, whereas a plain select(m.e), as in the cycle test below, joins it as t1.
    EXPECT_EQ(locked->statement(),
              "SELECT t0.\"PK\",t0.\"NAME\",t0.\"OWNER_PK\" FROM \"E\" as t0 WHERE t0.\"PK\" = 7;");
    EXPECT_EQ(unlocked->statement(), locked->statement());
    ASSERT_EQ(locked->entityAttributesArray()->count(), 1);
}

// Mandatory to-one relationships that form a cycle are joined once around it.
TEST(FBSQLExpression, MandatoryRelationshipCycleIsJoinedOnce)
{
    Models m;
    // E's owner leads to P and this relationship leads back to E. Following it again would add a
    // third table, t2, and a third layout entry.
    relate(m.p, "favourite", m.e, "pk", "pk", false, true);
    auto s = select(m.e);
    EXPECT_EQ(s->statement(), "SELECT t0.\"PK\",t0.\"NAME\",t0.\"OWNER_PK\",t1.\"PK\",t1.\"NAME\" "
                              "FROM \"E\" as t0,\"P\" as t1 "
                              "WHERE t0.OWNER_PK = t1.PK;");
    EXPECT_EQ(s->entityAttributesArray()->count(), 2);
}

TEST(FBSQLExpression, UnknownKeysRaiseInsteadOfReachingTheStatement)
{
    const Models m;
    const QString invalid = QStringLiteral("NSInternalInconsistencyException: Invalid path %1!");
    EXPECT_EQ(raised([&] { (void)select(m.e, {}, sorted({{"nam", true}})); }), invalid.arg("nam"));
    // The message carries the whole path, not just the step that failed.
    EXPECT_EQ(raised([&] {
                  (void)select(m.e, {}, sorted({{"owner.nam", true}}));
              }),
              invalid.arg("owner.nam"));
    // The key is looked up as an attribute name, so its quote and SQL text turn up only in the
    // exception message.
    EXPECT_EQ(
        raised([&] { (void)select(m.e, kv("name\" OR 1=1 --", "isEqualTo:", core::str("x"))); }),
        invalid.arg("name\" OR 1=1 --"));
    EXPECT_EQ(raised([&] { (void)select(m.e, kv("ownr.name", "isEqualTo:", core::str("x"))); }),
              invalid.arg("ownr.name"));
    EXPECT_EQ(raised([&] { (void)select(m.e, FBKeyIsNullQualifier::qualifierWithKey("size")); }),
              invalid.arg("size"));
    // An attribute without a column would be a reference without a column name.
    Models n;
    // No qualifier or sort order mentions name here; it is reached as one of the fetched columns,
    // and the message gives the attribute's name.
    n.e->attributeNamed("name")->setColumnName(QString());
    EXPECT_EQ(raised([&] { (void)select(n.e); }), invalid.arg("name"));
    // A join on an attribute without a column.
    auto r = core::make<FBRelationship>();
    r->setName("byNothing");
    r->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(core::make<FBAttribute>(),
                                                                   n.p->attributeNamed("pk")));
    // The source attribute of the join is blank while its destination is a real key. The exception
    // names the relationship, not the full path byNothing.name.
    n.folder->addRelationship(r);
    EXPECT_EQ(
        raised([&] { (void)select(n.folder, kv("byNothing.name", "isEqualTo:", core::str("x"))); }),
        invalid.arg("byNothing"));
}

// A path that no join condition can follow stops the statement: joined without one, its
// table would pair every row with every fetched row.
TEST(FBSQLExpression, KeyPathsWithoutJoinsRaise)
{
    Models m;
    const QString unsupported =
        QStringLiteral("NSInternalInconsistencyException: Unsupported key path %1");
    // A relationship whose only join was removed keeps its destination.
    auto bare = relate(m.document, "bare", m.category, "pk", "pk", false);
    bare->removeJoin(bare->joins().front());
    flattened(m.document, "nowhere", "toJoin.nothing");
    // The definition starts with the relationship itself, so expanding it leads back to where it
    // began; the expected exception shows that the expansion ends.
    flattened(m.document, "loop", "loop.category");
    // Each message repeats the key as the qualifier gave it, not the path it expands to.
    for (const char *key : {"bare.name", "nowhere.name", "loop.name"})
        EXPECT_EQ(raised([&] { (void)select(m.document, kv(key, "isEqualTo:", core::str("x"))); }),
                  unsupported.arg(key));
}

TEST(FBSQLExpression, AliasesAndBranches)
{
    const Models m;
    FBSQLExpression s(m.x);
    EXPECT_EQ(s.indexForRelationshipPath("owner"), FBSQLExpression::NoBranch);
    EXPECT_TRUE(s.aliasForEntity(m.x.get()).isNull());
    // Registers X, then D, then B up the inheritance chain, which hands out t0, t1 and t2 in that
    // order. The inheritance set holds X and D but not the root B.
    s.registerEntityWithSuper(m.x.get());
    EXPECT_EQ(s.aliasForEntity(m.x.get()), "t0");
    EXPECT_EQ(s.aliasForEntity(m.d.get()), "t1");
    EXPECT_EQ(s.aliasForEntity(m.b.get()), "t2");
    ASSERT_EQ(s.inheritanceSet().size(), 2u);
    EXPECT_EQ(s.inheritanceSet()[0], m.x);
    EXPECT_EQ(s.inheritanceSet()[1], m.d);
    // Registering again changes nothing; a new branch gives the table a second alias,
    // and look-ups fall back to the earlier branches.
    s.registerEntity(m.x.get());
    s.newBranch();
    EXPECT_EQ(s.currentBranchIndex(), 1);
    // Numbering continues across branches, so X becomes t3 here. B was not registered in this
    // branch and still answers with t2 from branch 0.
    s.registerEntity(m.x.get());
    EXPECT_EQ(s.aliasForEntity(m.x.get()), "t3");
    EXPECT_EQ(s.aliasForEntityAtIndex(m.x.get(), 0), "t0");
    EXPECT_EQ(s.aliasForEntity(m.b.get()), "t2");
    s.setBranchIndex(0);
    EXPECT_EQ(s.aliasForEntity(m.x.get()), "t0");
    // Four entries are t0 to t3; had the repeated registration in branch 0 taken an alias, there
    // would be five.
    EXPECT_EQ(s.aliasToTableNameDic()->count(), 4);
    // A static call that ignores the aliases held by s: numbering starts at the given index and
    // goes up the chain from X to B.
    EXPECT_EQ(FBSQLExpression::joinEntriesForEntityStartIndex(m.x.get(), 4).join(","),
              "\"X\" as t4,\"D\" as t5,\"B\" as t6");
}

TEST(FBSQLExpression, RelatedEntitiesBetweenAnEntityAndTheDeclaringOne)
{
    const Models m;
    auto title = core::make<FBRelationship>();
    m.b->addRelationship(title);
    // The result leaves out the starting entity and includes the declaring one: from X up to B it
    // is D, B.
    auto up = FBSQLExpression::relatedEntitiesForEntityNextRelationship(m.x, title);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->count(), 2);
    EXPECT_EQ(up->objectAtIndex(0), m.d);
    EXPECT_EQ(up->objectAtIndex(1), m.b);
    // An empty array means the entity declares the relationship itself; null, as for E, means the
    // declaring entity is not among its ancestors.
    EXPECT_EQ(FBSQLExpression::relatedEntitiesForEntityNextRelationship(m.b, title)->count(), 0);
    EXPECT_FALSE(FBSQLExpression::relatedEntitiesForEntityNextRelationship(m.e, title));
    m.b->removeRelationship(title);
}

TEST(FBSQLExpression, ExpressionForStringHasNoEntity)
{
    auto s = FBSQLExpression::expressionForString("COMMIT;");
    // The string comes back unchanged, with its own semicolon, and no entity or alias is attached
    // to it.
    EXPECT_FALSE(s->entity());
    EXPECT_EQ(s->statement(), "COMMIT;");
    EXPECT_FALSE(s->useAliases());
}

} // namespace
