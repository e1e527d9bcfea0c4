#include <persistence/testing/SQLTestModel.h>

#include <persistence/objects/FBObject.h>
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

// A stored object of the entity holding the values, without an editing context.
Ref<FBObject> object(const Ref<FBEntity> &entity,
                     std::initializer_list<std::pair<QString, Id>> values)
{
    auto o = FBObject::createObjectForEntity(entity);
    std::vector<Id> row;
    std::vector<Ref<FBAttribute>> attributes;
    for (const auto &[name, value] : values) {
        row.push_back(value);
        attributes.push_back(entity->findAttributeNamed(name));
    }
    o->setValuesForAttributes(row, attributes);
    o->setValid();
    return o;
}

QString keysOf(const Ref<core::MutableDictionary> &selects)
{
    QStringList out;
    for (const auto &entry : *selects)
        out << core::textOf(entry.key) + u'=' +
                   QString::number(core::cast<core::Array>(entry.value)->count());
    return out.join(u',');
}

// The folder's items and their pages, and the folder's children down to the limit; the
// deepest rows first, the folder's own row last.
TEST(FBSQLExpression, CascadeWalkOfAFolder)
{
    const Models m;
    auto folder = object(m.folder, {{"pk", core::num(5)}, {"name", core::str("f")}});
    auto selects = core::make<core::MutableDictionary>();
    Ref<FBSQLExpression> place = FBSQLExpression::expressionForString("untouched");
    EXPECT_EQ(lines(FBSQLExpression::deleteStatementsForObjectSelectStatementsRecursionsExpression(
                  *folder, selects, 0, &place)),
              golden("cascade", "walk_folder"));
    EXPECT_EQ(keysOf(selects), "Folder=2,Page=2,Item=2");
    EXPECT_FALSE(place) << "a later descent began after the limit was reached";
}

// A tree of nodes is descended once more than the limit; the SELECT of the first path
// not descended is left in the expression place.
TEST(FBSQLExpression, CascadeWalkStopsAtTheRecursionLimit)
{
    Models m;
    auto node = entity(m.model, "Node", "NODE");
    attribute(node, "parentKey", "PARENT_PK");
    relate(node, "children", node, "pk", "parentKey", true, false, FBDeleteRuleCascade);
    auto root = object(node, {{"pk", core::num(1)}});
    Ref<FBSQLExpression> place;
    auto selects = core::make<core::MutableDictionary>();
    EXPECT_EQ(lines(FBSQLExpression::deleteStatementsForObjectSelectStatementsRecursionsExpression(
                  *root, selects, 0, &place)),
              golden("cascade", "walk_tree_limit_0"));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->statement(), "SELECT \"PK\" FROM \"NODE\" WHERE PARENT_PK IN (SELECT \"PK\" "
                                  "FROM \"NODE\" WHERE \"PARENT_PK\" = 1)");
    EXPECT_EQ(FBSQLExpression::deleteStatementsForObjectSelectStatementsRecursionsExpression(
                  *root, selects, 1, &place)
                  .size(),
              4u);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->statement().count(u"IN (SELECT"), 2);
    EXPECT_EQ(keysOf(selects), "Node=5");
    // Without a place and a collection the walk answers the same statements.
    EXPECT_EQ(FBSQLExpression::deleteStatementsForObjectSelectStatementsRecursionsExpression(
                  *root, nullptr, 0, nullptr)
                  .size(),
              3u);
}

TEST(FBSQLExpression, CascadeWalkRules)
{
    Models m;
    // An object without Cascade or Deny relationships: its own rows, most derived first.
    auto x = object(m.x, {{"pk", core::num(1)}});
    EXPECT_EQ(lines(FBSQLExpression::deleteStatementsForObjectSelectStatementsRecursionsExpression(
                  *x, nullptr, 0, nullptr)),
              "DELETE FROM \"X\" WHERE \"PK\" = 1\nDELETE FROM \"D\" WHERE \"PK\" = 1\n"
              "DELETE FROM \"B\" WHERE \"PK\" = 1");
    // A Deny relationship refuses only when it has a value.
    m.item->relationshipNamed("folder")->setDeleteRule(FBDeleteRuleDeny);
    auto loose = object(m.item, {{"pk", core::num(1)}});
    EXPECT_EQ(lines(FBSQLExpression::deleteStatementsForObjectSelectStatementsRecursionsExpression(
                  *loose, nullptr, 0, nullptr)),
              "DELETE FROM \"PAGE\" WHERE \"ITEM_PK\" = 1\nDELETE FROM \"ITEM\" WHERE \"PK\" = 1");
    auto filed = object(m.item, {{"pk", core::num(2)}, {"folderKey", core::num(5)}});
    EXPECT_EQ(
        raised([&] {
            (void)FBSQLExpression::deleteStatementsForObjectSelectStatementsRecursionsExpression(
                *filed, nullptr, 0, nullptr);
        }),
        "FBDeleteFailureException: Deletion denied (Item::folder)");
}

} // namespace
