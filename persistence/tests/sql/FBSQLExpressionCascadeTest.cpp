#include "SQLTestModel.h"

#include <persistence/sql/FBSQLFormatting.h>

using namespace sqltest;

namespace {

using Path = std::vector<Ref<FBRelationship>>;

struct CascadeModels : Models
{
    // Folder.ds to D (a level of B, beside S, above X), joined on D's SIZE; B.tags to Page.
    Ref<FBRelationship> ds =
        relate(folder, "ds", d, "pk", "size", true, false, FBDeleteRuleCascade);
    Ref<FBRelationship> tags =
        relate(b, "tags", page, "pk", "itemKey", true, false, FBDeleteRuleCascade);

    Ref<FBRelationship> r(const Ref<FBEntity> &from, const char *name) const
    {
        return from->relationshipNamed(name);
    }
};

TEST(FBSQLExpression, NestedConditionAlongAPath)
{
    const CascadeModels m;
    int counter = 0;
    EXPECT_EQ(
        FBSQLFormatting::whereClauseForPathKeyBracketCounter({m.r(m.folder, "items")}, 5, &counter),
        "\"FOLDER_PK\" = 5");
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(FBSQLFormatting::whereClauseForPathKeyBracketCounter(
                  {m.r(m.folder, "items"), m.r(m.item, "pages")}, 5, &counter),
              "ITEM_PK IN (SELECT \"PK\" FROM \"ITEM\" WHERE \"FOLDER_PK\" = 5");
    EXPECT_EQ(counter, 1);
    // A step declared by a parent of the entity reached goes through the parent's table.
    counter = 0;
    EXPECT_EQ(
        FBSQLFormatting::whereClauseForPathKeyBracketCounter({m.ds, m.tags}, 5, &counter),
        "ITEM_PK IN (SELECT \"PK\" FROM \"B\" WHERE PK IN (SELECT PK FROM D WHERE \"SIZE\" = 5");
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(
        FBSQLFormatting::whereClauseForPathKeyBracketCounter({m.ds, m.tags}, 5, nullptr),
        "ITEM_PK IN (SELECT \"PK\" FROM \"B\" WHERE PK IN (SELECT PK FROM D WHERE \"SIZE\" = 5");
}

TEST(FBSQLExpression, CascadeStatementsMatchTheirGoldenTexts)
{
    const CascadeModels m;
    const Path pages = {m.r(m.folder, "items"), m.r(m.item, "pages")};
    EXPECT_EQ(lines(FBSQLExpression::deleteStatementsForPathKey(pages, 5)),
              golden("cascade", "delete_pages"));
    EXPECT_EQ(FBSQLExpression::selectStatementForPathKey(pages, 5)->statement(),
              golden("cascade", "select_pages"));
    // Every table of the anchor's tree: sub-entities before parents, the anchor last.
    EXPECT_EQ(lines(FBSQLExpression::deleteStatementsForPathKey({m.ds}, 7)),
              golden("cascade", "delete_tree"));
    EXPECT_EQ(lines(FBSQLExpression::deleteStatementsForPathKey({m.ds, m.tags}, 7)),
              golden("cascade", "delete_through_parent"));
    EXPECT_EQ(FBSQLExpression::selectStatementForPathKey({m.ds}, 7)->statement(),
              golden("cascade", "select_tree"));
}

} // namespace
