/*
 * Checks the SQL that FBSQLExpression produces for writes, and the exceptions it raises for
 * unusable arguments. Whole statements are compared with golden texts of the group "writes", short
 * fragments with literals. The tests build their own Models, so the write formats set at the end
 * of the first one do not reach the others.
 */
#include <persistence/testing/SQLTestModel.h>

#include <persistence/sql/FBSQLFormatting.h>

#include <platform/dbclient/client/FBNull.h>

using namespace sqltest;

namespace {

// Keys are attribute names, not column names: the entry "name" comes out as "NAME" in the
// statement.
Ref<core::Dictionary> row(std::initializer_list<std::pair<QString, Id>> entries)
{
    return core::Dictionary::with(entries);
}

Ref<FBQualifier> keyIs(int pk)
{
    return kv("pk", "isEqualTo:", core::num(pk));
}

TEST(FBSQLExpression, WriteStatementsMatchTheirGoldenTexts)
{
    // Not const, because the end of this test changes write formats on m.e. That step has to stay
    // last, or the earlier statements would be rendered with the changed formats.
    Models m;
    const Id null = dbclient::FBNull::null();
    // Rows arrive in external form: character values prepared, NULL as the null marker.
    const auto values = row({{"pk", core::num(1)},
                             {"name", core::str(FBSQLFormatting::preparedSQLString("O'Neil"))},
                             {"ownerKey", null},
                             {"notAnAttribute", core::num(5)}});
    // The extra key notAnAttribute does not stop the insert from answering a statement, whereas an
    // UPDATE raises for a key its entity lacks, as WriteArgumentsAreChecked shows.
    EXPECT_EQ(FBSQLExpression::insertStatementForRowEntity(values, m.e)->statement(),
              golden("writes", "insert"));
    EXPECT_EQ(FBSQLExpression::updateStatementForRowQualifierEntity(
                  row({{"name", core::str("x")}, {"ownerKey", null}}), keyIs(1), m.e)
                  ->statement(),
              golden("writes", "update"));
    // The plural form answers a list, which is compared as one text, so the order of the deletes
    // counts too.
    EXPECT_EQ(lines(FBSQLExpression::deleteStatementsWithQualifierEntity(keyIs(5), m.x)),
              golden("writes", "delete_levels"));

    std::vector<Ref<FBSQLExpression>> privileges;
    // 0x1FF sets bits 0 to 8, 0x0 none and 0x1FE all of those but bit 0; 0x18 sets bits 3 and 4,
    // 0xA0 bits 5 and 7, 0x146 bits 1, 2, 6 and 8.
    for (std::uint32_t mask : {0x1FFu, 0x0u, 0x18u, 0x146u, 0xA0u, 0x1FEu})
        privileges.push_back(
            FBSQLExpression::privilegesStatementWithQualifierEntityMask(keyIs(1), m.e, mask));
    EXPECT_EQ(lines(privileges), golden("writes", "privileges"));

    // The second owner name contains a double quote, the character that delimits SQL names, so the
    // golden text also fixes what becomes of it.
    EXPECT_EQ(
        lines(
            {FBSQLExpression::setOwnerStatementWithQualifierEntityOwner(keyIs(1), m.e, "editor"),
             FBSQLExpression::setOwnerStatementWithQualifierEntityOwner(keyIs(1), m.e, "ed\"itor"),
             FBSQLExpression::setGroupStatementWithQualifierEntityGroup(
                 all({keyIs(1), kv("name", "isLike:", core::str("O*"))}), m.e, "Staff")}),
        golden("writes", "owner_and_group"));

    // All levels of a tree draw keys from the root table's counter.
    EXPECT_EQ(lines({FBSQLExpression::fixStatementForPrimaryKeyCounter(m.x),
                     FBSQLExpression::selectStatementForPrimaryKey(m.x),
                     FBSQLExpression::selectStatementForPrimaryKey(m.p)}),
              golden("writes", "key_counter"));

    // One format wraps the value through its %P placeholder. The other has no placeholder,
    // although the row below still supplies 3 for ownerKey.
    m.e->attributeNamed("name")->setWriteFormat("UPPER(%P)");
    m.e->attributeNamed("ownerKey")->setWriteFormat("DEFAULT");
    EXPECT_EQ(
        FBSQLExpression::insertStatementForRowEntity(
            row({{"pk", core::num(2)}, {"name", core::str("a")}, {"ownerKey", core::num(3)}}), m.e)
            ->statement(),
        golden("writes", "insert_write_formats"));
}

TEST(FBSQLExpression, WriteStatementsKeepTheirConditionText)
{
    const Models m;
    auto update = FBSQLExpression::updateStatementForRowQualifierEntity(
        row({{"name", core::str("x")}}), keyIs(1), m.e);
    // The condition and the assignment list can be read back separately once the statement is
    // built, and both use bare column names without a table alias.
    EXPECT_EQ(update->whereClauseString(), "\"PK\" = 1");
    EXPECT_FALSE(update->useAliases());
    EXPECT_EQ(update->listString(), "\"NAME\" = 'x'");
}

TEST(FBSQLExpression, WriteArgumentsAreChecked)
{
    const Models m;
    const auto r = row({{"name", core::str("x")}});
    const QString invalid = QStringLiteral("NSInvalidArgumentException: ");
    EXPECT_EQ(raised([&] { (void)FBSQLExpression::insertStatementForRowEntity(r, nullptr); }),
              invalid + "entity must not be nil!");
    EXPECT_EQ(raised([&] {
                  (void)FBSQLExpression::updateStatementForRowQualifierEntity(nullptr, keyIs(1),
                                                                              m.e);
              }),
              invalid + "row and qualifier must not be nil!");
    EXPECT_EQ(raised([&] {
                  (void)FBSQLExpression::updateStatementForRowQualifierEntity(r, nullptr, m.e);
              }),
              invalid + "row and qualifier must not be nil!");
    // Both arguments are nil here, so the expected message also fixes that the qualifier is
    // checked before the entity.
    EXPECT_EQ(raised([&] {
                  (void)FBSQLExpression::deleteStatementWithQualifierEntity(nullptr, nullptr);
              }),
              invalid + "qualifier must not be nil!");
    EXPECT_EQ(raised([&] {
                  (void)FBSQLExpression::deleteStatementWithQualifierEntity(keyIs(1), nullptr);
              }),
              invalid + "entity must not be nil!");
    EXPECT_EQ(raised([&] {
                  (void)FBSQLExpression::privilegesStatementWithQualifierEntityMask(nullptr, m.e,
                                                                                    0);
              }),
              invalid + "qualifier must not be nil!");
    EXPECT_EQ(raised([&] {
                  (void)FBSQLExpression::setOwnerStatementWithQualifierEntityOwner(keyIs(1),
                                                                                   nullptr, "a");
              }),
              invalid + "entity must not be nil!");
    // A qualifier that renders no condition would update or delete every row.
    const auto nothing =
        Ref<FBQualifier>(core::make<FBAndQualifier>(std::vector<Ref<FBQualifier>>{}));
    // An empty AND is a real object and passes the nil check; it is refused because it yields no
    // condition text.
    EXPECT_EQ(
        raised([&] { (void)FBSQLExpression::deleteStatementWithQualifierEntity(nothing, m.e); }),
        invalid + "qualifier has no SQL condition!");
    EXPECT_EQ(raised([&] {
                  (void)FBSQLExpression::updateStatementForRowQualifierEntity(r, nothing, m.e);
              }),
              invalid + "qualifier has no SQL condition!");
    // An UPDATE names only the entity's own attributes.
    EXPECT_EQ(raised([&] {
                  (void)FBSQLExpression::updateStatementForRowQualifierEntity(
                      row({{"title", core::str("x")}}), keyIs(1), m.d);
              }),
              "NSInternalInconsistencyException: D has not attribute title");
}

} // namespace
