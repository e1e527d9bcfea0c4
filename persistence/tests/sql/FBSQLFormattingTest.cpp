/*
 * Fixes the exact results of the FBSQLFormatting helpers: quoted names for statements, bare names
 * for comparing schemas, and the preparation of character literals. The last test asks the entity
 * helpers about primary keys and schema-qualified table names.
 */
#include <persistence/testing/SQLTestModel.h>

#include <persistence/sql/FBSQLFormatting.h>

using namespace sqltest;

namespace {

// A schema written in the name wins over the schema argument, and parts after the second are
// dropped. Quotes inside a name are removed, not doubled.
TEST(FBSQLFormatting, QuotedNames)
{
    EXPECT_EQ(FBSQLFormatting::fullyQualifiedNameForTableSchema("DOCUMENT", QString()),
              "\"DOCUMENT\"");
    EXPECT_EQ(FBSQLFormatting::fullyQualifiedNameForTableSchema("_SYSTEM.DOCUMENT", QString()),
              "\"_SYSTEM\".\"DOCUMENT\"");
    EXPECT_EQ(FBSQLFormatting::fullyQualifiedNameForTableSchema("DOCUMENT", "_SYSTEM"),
              "\"_SYSTEM\".\"DOCUMENT\"");
    EXPECT_EQ(FBSQLFormatting::fullyQualifiedNameForTableSchema("A.B", "OTHER"), "\"A\".\"B\"")
        << "the schema is not consulted";
    EXPECT_EQ(FBSQLFormatting::fullyQualifiedNameForTableSchema("A.B.C", QString()), "\"A\".\"B\"");
    EXPECT_EQ(FBSQLFormatting::fullyQualifiedNameForTableSchema("do\"c", QString()), "\"doc\"")
        << "case kept, quotes gone";
    EXPECT_EQ(FBSQLFormatting::fullyQualifiedNameForViewSchema("V", "S"), "\"S\".\"V\"");
    EXPECT_EQ(FBSQLFormatting::fullyQualifiedNameForColumnTableSchema("TI\"TLE", "BOOK", QString()),
              "\"BOOK\".\"TITLE\"");
}

// Results are upper case without quotes. A null answer means that the name carries a schema other
// than the one asked for; a name without a schema, or a null schema argument, excludes nothing.
TEST(FBSQLFormatting, BareNamesForTheSchemaComparison)
{
    EXPECT_EQ(FBSQLFormatting::tableNameForExternalNameSchema("meta.types", "META"), "TYPES");
    EXPECT_TRUE(FBSQLFormatting::tableNameForExternalNameSchema("meta.types", "OTHER").isNull());
    EXPECT_EQ(FBSQLFormatting::tableNameForExternalNameSchema("\"meta\".\"types\"", "META"),
              "TYPES");
    EXPECT_TRUE(
        FBSQLFormatting::tableNameForExternalNameSchema("\"meta\".\"types\"", "OTHER").isNull());
    EXPECT_EQ(FBSQLFormatting::tableNameForExternalNameSchema("meta.types", QString()), "TYPES");
    EXPECT_EQ(FBSQLFormatting::tableNameForExternalNameSchema("books", "OTHER"), "BOOKS");
    EXPECT_EQ(FBSQLFormatting::viewNameForExternalNameSchema("s.v", "S"), "V");
}

TEST(FBSQLFormatting, RemovingEveryOccurrence)
{
    // One pass would take out the inner "ab" and leave a new "ab", so the removal has to repeat
    // until none is left.
    EXPECT_EQ(FBSQLFormatting::stringAfterRemovingAllOccurancesOf("aabb", "ab"), "");
    EXPECT_EQ(FBSQLFormatting::stringAfterRemovingAllOccurancesOf("a\"b\"", "\""), "ab");
    // An empty pattern occurs in every text, so it has to leave the text alone instead of being
    // searched for repeatedly.
    EXPECT_EQ(FBSQLFormatting::stringAfterRemovingAllOccurancesOf("abc", ""), "abc");
}

// The one preparation of texts for character literals, and the test that a text has had it.
TEST(FBSQLFormatting, PreparedTexts)
{
    EXPECT_EQ(FBSQLFormatting::preparedSQLString("O'Neil"), "O''Neil");
    // Quotes that are already doubled get doubled again, so a text must be prepared exactly once.
    EXPECT_EQ(FBSQLFormatting::preparedSQLString("''"), "''''");
    EXPECT_EQ(FBSQLFormatting::preparedSQLString("plain"), "plain");
    for (const char *prepared : {"", "plain", "O''Neil", "''''", "a''b''c''"})
        EXPECT_TRUE(FBSQLFormatting::isPreparedSQLString(QString::fromLatin1(prepared)))
            << prepared;
    // Quotes must stand in adjacent pairs. The last text has four quotes, an even number, but each
    // stands alone, so counting them would not be enough.
    for (const char *raw : {"'", "O'Neil", "'''", "a''b'", "x' OR '1'='1"})
        EXPECT_FALSE(FBSQLFormatting::isPreparedSQLString(QString::fromLatin1(raw))) << raw;
}

TEST(FBSQLFormatting, EntityQuestions)
{
    const Models m;
    EXPECT_TRUE(isPrimaryKeyAttributes(*m.p, {m.p->attributeNamed("pk")}));
    EXPECT_FALSE(isPrimaryKeyAttributes(*m.p, {m.p->attributeNamed("name")}));
    EXPECT_FALSE(
        isPrimaryKeyAttributes(*m.p, {m.p->attributeNamed("pk"), m.p->attributeNamed("name")}));
    // An empty list is not the primary key, although a plain check that each listed attribute
    // belongs to the key would accept it.
    EXPECT_FALSE(isPrimaryKeyAttributes(*m.p, {}));
    EXPECT_FALSE(externalNameHasSchema(*m.p));
    auto schema = entity(nullptr, "S", "_SYSTEM.S");
    EXPECT_TRUE(externalNameHasSchema(*schema));
    EXPECT_EQ(tableNameOfEntity(*schema), "\"_SYSTEM\".\"S\"");
}

} // namespace
