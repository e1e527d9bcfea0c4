// Every kind of generated statement runs on a live database and is accepted.
#include <persistence/testing/SQLCases.h>

#include <persistence/objects/FBObject.h>
#include <persistence/sql/FBSQLFormatting.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/TimeZone.h>
#include <platform/dbclient/client/FBBlobHandle.h>
#include <platform/dbclient/client/FBNull.h>
#include <platform/dbclient/testing/LiveDatabase.h>

using namespace sqltest;
using namespace livetest;
using dbclient::FBDatabaseConnection;

namespace {

// The initializer runs before main, which registers the environment in time for the test run.
// GoogleTest owns the object from then on, so it must not be deleted here.
const auto *environment = ::testing::AddGlobalTestEnvironment(new LiveEnvironment);

// The server's refusal of a statement; empty when it was accepted.
QString refusal(FBDatabaseConnection &c, const QString &sql)
{
    if (c.executeDirectSQL(sql)->errorsFound() == 0)
        return {};
    // The messages are read before the rollback, which is a further request on the same connection
    // and could replace them.
    const QString why = c.errorMetaData()->allErrorMessages();
    // The rollback lets later statements be judged on their own, but it also undoes everything
    // since the last COMMIT. That is why the helpers below commit their tables and rows.
    c.rollback();
    // An error without a text still needs a non-empty answer, or it would pass for acceptance.
    return why.isEmpty() ? QStringLiteral("refused") : why;
}

// As a macro it reports the line where it is used. The statement expression is evaluated once,
// into text_, which is also shown on failure, and the loop form makes the whole a single
// statement.
#define ACCEPTED(conn, sql)                                                                        \
    do {                                                                                           \
        const QString text_ = (sql);                                                               \
        EXPECT_EQ(refusal(*(conn), text_), QString()) << text_.toStdString();                      \
    } while (0)

// The statements run in the given order, and a refusal does not stop the ones after it. An empty
// list passes without running anything, so a caller that expects statements must check their
// number.
void acceptAll(const Ref<FBDatabaseConnection> &c,
               const std::vector<Ref<FBSQLExpression>> &statements)
{
    for (const auto &s : statements)
        ACCEPTED(c, s->statement());
}

// A refused select fails the test here and then answers an empty array, so callers can still count
// the rows without meeting a null reference.
Ref<core::Array> rows(const Ref<FBDatabaseConnection> &c, const Ref<FBSQLExpression> &select)
{
    auto all = rowsOf(*c, select->statement());
    EXPECT_TRUE(all) << select->statement().toStdString() << "\n"
                     << c->errorMetaData()->allErrorMessages().toStdString();
    return all ? all : core::Array::with({});
}

// The entries are keyed by attribute names such as parentKey, not by column names.
Ref<core::Dictionary> row(std::initializer_list<std::pair<QString, Id>> entries)
{
    return core::Dictionary::with(entries);
}

// O'Neil becomes O''Neil here, the form that character literals demand. Values given to kv() stay
// as they are, because conditions prepare their own texts.
Id text(const QString &t)
{
    // Rows reach the statements prepared, as the channel hands them over.
    return core::str(FBSQLFormatting::preparedSQLString(t));
}

// Nothing is committed here. A refused insert rolls back the uncommitted ones before it, so the
// first failure reported is the one to look at.
void insert(const Ref<FBDatabaseConnection> &c, const Ref<FBEntity> &e,
            std::initializer_list<std::pair<QString, Id>> r)
{
    ACCEPTED(c, FBSQLExpression::insertStatementForRowEntity(row(r), e)->statement());
}

// A session as the system user on a database with the tables of the test models.
Ref<FBDatabaseConnection> modelDatabase(const Models &m)
{
    // Without a session the answer is a null reference, which callers check with ASSERT_TRUE
    // before they use it.
    auto c = connectAs();
    if (!c)
        return {};
    // Foreign key constraints are not requested here, so the fixtures may insert a reference
    // before its target and the delete tests are not bound to a reference order.
    for (const auto &e : m.model->entities()) {
        acceptAll(c, FBSQLExpression::createTableStatementsForEntity(e));
        acceptAll(c, FBSQLExpression::primaryKeyConstraintStatementsForEntity(e));
    }
    // Committing keeps the tables in place when a later refusal rolls back.
    ACCEPTED(c, "COMMIT;");
    return c;
}

// Folders 1 "Root" > 2 "Child" > 3 "Grandchild", item 1 in folder 2 with page 10; owner 1
// of E 1; document 5 in category 3; B, D and X rows of key 1; one TYPED row.
void fill(const Models &m, const Ref<FBDatabaseConnection> &c)
{
    // FBNull writes an explicit NULL, while an attribute left out of the entries is not named in
    // the row at all.
    const Id null = dbclient::FBNull::null();
    insert(c, m.folder, {{"pk", core::num(1)}, {"name", text("Root")}, {"parentKey", null}});
    insert(c, m.folder,
           {{"pk", core::num(2)}, {"name", text("Child")}, {"parentKey", core::num(1)}});
    insert(c, m.folder,
           {{"pk", core::num(3)}, {"name", text("Grandchild")}, {"parentKey", core::num(2)}});
    insert(c, m.item, {{"pk", core::num(1)}, {"name", text("x")}, {"folderKey", core::num(2)}});
    insert(c, m.page, {{"pk", core::num(10)}, {"itemKey", core::num(1)}});
    insert(c, m.p, {{"pk", core::num(1)}, {"name", text("Owner")}});
    insert(c, m.e, {{"pk", core::num(1)}, {"name", text("alpha")}, {"ownerKey", core::num(1)}});
    insert(c, m.group, {{"pk", core::num(8)}, {"name", text("g")}});
    insert(c, m.category, {{"pk", core::num(3)}, {"name", text("c3")}, {"groupKey", core::num(8)}});
    insert(c, m.category, {{"pk", core::num(4)}, {"name", text("c4")}, {"groupKey", null}});
    insert(c, m.document, {{"pk", core::num(5)}, {"title", text("Doc")}});
    insert(c, m.joinRow, {{"documentKey", core::num(5)}, {"categoryKey", core::num(3)}});
    // These three rows form one object of X: B, D and X each hold a row for their level, all under
    // key 1.
    insert(c, m.b, {{"pk", core::num(1)}, {"title", text("t")}});
    insert(c, m.d, {{"pk", core::num(1)}, {"size", core::num(5)}});
    insert(c, m.x, {{"pk", core::num(1)}, {"extra", text("e")}});
    insert(c, m.typed, {{"pk", core::num(1)}, {"count", core::num(1)}, {"text", text("a")}});
    ACCEPTED(c, "COMMIT;");
}

// Follows a schema from creation to removal. The models are not const because a Timed entity is
// added and then altered along with its table.
TEST(FBSQLExpressionLive, SchemaStatementsAreAccepted)
{
    Models m;
    auto c = connectAs();
    ASSERT_TRUE(c);
    // The first schema is created with a null authorization and the second with a named one, so
    // both forms are run.
    acceptAll(c, FBSQLExpression::createSchemaStatementsForSchemaAuthorization("s1", QString()));
    acceptAll(c, FBSQLExpression::createSchemaStatementsForSchemaAuthorization("s2", "_system"));
    acceptAll(c, FBSQLExpression::dropSchemaStatementsForSchema("s1"));
    acceptAll(c, FBSQLExpression::dropSchemaStatementsForSchema("s2"));
    for (const auto &e : m.model->entities()) {
        acceptAll(c, FBSQLExpression::createTableStatementsForEntity(e));
        acceptAll(c, FBSQLExpression::primaryKeyConstraintStatementsForEntity(e));
    }
    // The constraints come after all tables and primary keys exist, since a foreign key needs its
    // target. The count is checked because acceptAll would let an empty list pass.
    for (const auto &r :
         {m.e->relationshipNamed("owner"), m.item->relationshipNamed("folder"),
          m.folder->relationshipNamed("parent"), m.joinRow->relationshipNamed("category"),
          m.category->relationshipNamed("group")}) {
        const auto statements = FBSQLExpression::foreignKeyConstraintStatementsForRelationship(r);
        EXPECT_EQ(statements.size(), 1u) << r->name().toStdString();
        acceptAll(c, statements);
    }

    // Precisions are declared, and the server reports them as the column's width.
    auto timed = entity(m.model, "Timed", "TIMED");
    // The column name is the attribute name in upper case, so zonedClock becomes ZONEDCLOCK, as
    // the server's description below expects.
    auto typedColumn = [&](const char *name, const char *type, unsigned width, unsigned precision,
                           int scale = 0) {
        auto a = attribute(timed, name, QString::fromLatin1(name).toUpper(), type, width);
        a->setPrecision(precision);
        a->setScale(scale);
        return a;
    };
    typedColumn("clock", "TIME", 0, 3);
    typedColumn("moment", "TIMESTAMP", 0, 6);
    typedColumn("zoned", "TIMESTAMP WITH TIME ZONE", 0, 3);
    typedColumn("zonedClock", "TIME WITH TIME ZONE", 0, 2);
    typedColumn("exact", "FLOAT", 0, 10);
    // The span has three day digits and two fraction digits; the server is expected to report
    // WIDTH = 2, which is the precision and not the width of 3.
    typedColumn("span", "INTERVAL DAY TO SECOND", 3, 2);
    typedColumn("amount", "NUMERIC", 0, 10, 2);
    // The attribute is kept because its width is changed further down.
    auto title = typedColumn("title", "VARCHAR", 80, 0);
    acceptAll(c, FBSQLExpression::createTableStatementsForEntity(timed));
    ACCEPTED(c, "COMMIT;");
    auto described = c->executeDirectSQL("EXTRACT TABLE \"TIMED\"");
    // The checks that follow read the message of this answer, so the test ends here if the request
    // was refused.
    ASSERT_EQ(described->errorsFound(), 0);
    for (const char *declared :
         {"{NAME = \"CLOCK\"; DATATYPE = \"TIME\"; WIDTH = 3; SCALE = 0; }",
          "{NAME = \"MOMENT\"; DATATYPE = \"TIMESTAMP\"; WIDTH = 6; SCALE = 0; }",
          "{NAME = \"ZONED\"; DATATYPE = \"TIMESTAMP WITH TIME ZONE\"; WIDTH = 3; SCALE = 0; }",
          "{NAME = \"ZONEDCLOCK\"; DATATYPE = \"TIME WITH TIME ZONE\"; WIDTH = 2; SCALE = 0; }",
          "{NAME = \"EXACT\"; DATATYPE = \"FLOAT\"; WIDTH = 10; SCALE = 0; }",
          "{NAME = \"SPAN\"; DATATYPE = \"INTERVAL DAY TO SECOND\"; WIDTH = 2; SCALE = 0; }",
          "{NAME = \"AMOUNT\"; DATATYPE = \"NUMERIC\"; WIDTH = 10; SCALE = 2; }"})
        EXPECT_TRUE(described->message().contains(QString::fromLatin1(declared)))
            << declared << "\n"
            << described->message().toStdString();

    // The attribute is added to the entity after its table was created, so the column is still
    // missing on the server and can be inserted.
    acceptAll(c, FBSQLExpression::statementsToInsertColumnForAttribute(
                     typedColumn("pages", "INTEGER", 0, 0)));
    // The conversion takes the new type from the attribute, so the width must go from 80 to 120
    // before the statements are built.
    title->setWidth(120);
    acceptAll(c, FBSQLExpression::statementsToConvertTypeOfAttribute(title));
    // Column and table are given by their SQL names here, not as an attribute.
    acceptAll(c, FBSQLExpression::statementsToDeleteColumnNamedInTableNamed("PAGES", "TIMED"));
    // The constraint must already exist under this name. The CREATE TABLE statements have to
    // supply it, as no primary key statements were run for TIMED.
    acceptAll(c, FBSQLExpression::statementsToDropConstraintFromTable("TIMED_NN_PK", "TIMED"));

    // The view's entity stays outside the model, so loops over the model's entities do not create
    // a table for it. Its user info marks it as a view and names the table it reads.
    auto view = core::make<FBEntity>();
    view->setName("E_Extra");
    view->setExternalName("E_EXTRA");
    view->setUserInfo(
        core::Dictionary::with({{"kind", core::str("view")}, {"tableName", core::str("E")}}));
    // The tuples decay the string literals to pointers, so entries with texts of different lengths
    // share one type. The identifier is the source of the view's column, and the quote entry is
    // set for some columns and absent for one, which covers both forms.
    for (const auto &[name, identifier, quote] :
         {std::tuple{"e_extraid", "PK", false}, std::tuple{"owner", "USER", true},
          std::tuple{"group", "GROUP", true},
          std::tuple{"userPrivileges", "PRIVILEGES(USER)", true}}) {
        auto a = attribute(view, name, QString::fromLatin1(name).toUpper());
        auto info = core::MutableDictionary::with({{"identifier", core::str(identifier)}});
        if (quote)
            info->setObjectForKey(core::str("YES"), "quote");
        a->setUserInfo(info);
    }
    acceptAll(c, FBSQLExpression::createViewStatementsForEntity(view));
    // The view and the table are dropped by name, without their entities.
    acceptAll(c, FBSQLExpression::dropViewStatementsForViewNamed("E_EXTRA"));
    acceptAll(c, FBSQLExpression::dropTableStatementsForTableNamed("TIMED"));
    ACCEPTED(c, "COMMIT;");
}

// Rows that the select cases tell apart, on top of fill(): an S of key 2 (title "s") whose
// partner X and peer D are the rows of key 1 (title "t", size 5); a document 6 "Copy" of
// 5 in category 4; category 7 "c7" in group 8 beside 3; volumes (1,1) "a", (1,2) "b" and
// (2,1) "c" with tags 3, 4 and 4; notes 1 on volume (1,2) and 2 on (2,1); B 1 with tag 3
// and B 2 with tag 4.
void fillSelectFixture(const Models &m, const Ref<FBDatabaseConnection> &c)
{
    // The row in B belongs to the S row below: both carry key 2, one for each level of the object.
    insert(c, m.b, {{"pk", core::num(2)}, {"title", text("s")}});
    insert(c, m.s,
           {{"pk", core::num(2)},
            {"note", text("n")},
            {"partnerKey", core::num(1)},
            {"peerKey", core::num(1)}});
    insert(c, m.document,
           {{"pk", core::num(6)}, {"title", text("Copy")}, {"originalKey", core::num(5)}});
    insert(c, m.joinRow, {{"documentKey", core::num(6)}, {"categoryKey", core::num(4)}});
    insert(c, m.category, {{"pk", core::num(7)}, {"name", text("c7")}, {"groupKey", core::num(8)}});
    const char *names[] = {"a", "b", "c"};
    // The columns are series, number and tag. Series 1 and number 1 each occur in two volumes, so
    // a join that compared only one half of the key would answer too many rows.
    const int volumes[][3] = {{1, 1, 3}, {1, 2, 4}, {2, 1, 4}};
    for (int i = 0; i < 3; ++i) {
        const auto &[series, number, tag] = volumes[i];
        insert(c, m.volume,
               {{"series", core::num(series)},
                {"number", core::num(number)},
                {"name", text(names[i])}});
        insert(c, m.volumeTag,
               {{"volumeSeries", core::num(series)},
                {"volumeNumber", core::num(number)},
                {"tagKey", core::num(tag)}});
    }
    // The offset pairs tag 3 with B 1 and tag 4 with B 2. The volume tags above already refer to
    // these tags, which works because the tables have no foreign key constraints.
    for (int tag : {3, 4}) {
        insert(c, m.tag, {{"pk", core::num(tag)}, {"name", text("tag")}});
        insert(c, m.bTag, {{"bKey", core::num(tag - 2)}, {"tagKey", core::num(tag)}});
    }
    // The two notes hold the same numbers in opposite order, (1,2) and (2,1), so a mix-up of
    // series and number would lead to the wrong volume.
    insert(c, m.note,
           {{"pk", core::num(1)}, {"volumeSeries", core::num(1)}, {"volumeNumber", core::num(2)}});
    insert(c, m.note,
           {{"pk", core::num(2)}, {"volumeSeries", core::num(2)}, {"volumeNumber", core::num(1)}});
    ACCEPTED(c, "COMMIT;");
}

// The keys of the rows answered, in ascending order, read where the row layout puts the
// fetched object's key attributes.
QString keysOf(const Ref<core::Array> &rows, const FBSQLExpression &statement)
{
    // The first entry of the layout describes the fetched object itself, and the position in its
    // attribute list is the column's position in the row.
    auto first = core::cast<core::Dictionary>(statement.entityAttributesArray()->objectAtIndex(0));
    auto attributes = core::cast<core::Array>(first->objectForKey("attributes"));
    std::vector<qsizetype> columns;
    // The outer loop follows the order of the primary key names, so a compound key is put together
    // in that order, as 1/2 for series 1 and number 2.
    for (const QString &name : statement.entity()->primaryKeyAttributeNames())
        for (qsizetype i = 0; i < attributes->count(); ++i)
            if (core::cast<FBAttribute>(attributes->objectAtIndex(i))->name() == name)
                columns.push_back(i);
    QStringList keys;
    for (qsizetype r = 0; r < rows->count(); ++r) {
        QStringList parts;
        for (qsizetype column : columns)
            parts << core::textOf(cell(rows, r, column));
        keys << parts.join(u'/');
    }
    // The keys are sorted as texts, so 10 comes before 2, and the expected lists must follow that
    // order. Duplicates are kept, so a join that answers an object twice is noticed.
    keys.sort();
    return keys.join(u',');
}

// Each statement of the golden texts answers exactly the rows it describes.
TEST(FBSQLExpressionLive, SelectStatementsAnswerTheirRows)
{
    // The rows are read once and not changed, so the cases can share one database and run in any
    // order.
    const Models m;
    auto c = modelDatabase(m);
    ASSERT_TRUE(c);
    fill(m, c);
    fillSelectFixture(m, c);
    for (const auto &sc : selectCases()) {
        SCOPED_TRACE(sc.name);
        // The same statement object supplies both the SQL and the row layout, so the keys are read
        // from the columns that were really asked for.
        const auto statement = sc.build(m);
        EXPECT_EQ(keysOf(rows(c, statement), *statement), sc.keys);
    }
    for (const auto &cc : conditionCases()) {
        SCOPED_TRACE(cc.name);
        auto [entity, qualifier] = cc.build(m);
        const auto statement = select(entity, qualifier);
        // The condition cases are the ones whose WHERE clauses are compared with golden texts;
        // here they are judged by the keys they find.
        EXPECT_EQ(keysOf(rows(c, statement), *statement), cc.keys);
    }
}

// Acceptance alone does not show that a write hit its row, since an UPDATE or DELETE that matches
// nothing is also accepted. The important writes are therefore followed by a select that counts
// rows.
TEST(FBSQLExpressionLive, WriteStatementsAreAccepted)
{
    const Models m;
    auto c = modelDatabase(m);
    ASSERT_TRUE(c);
    fill(m, c);
    // The qualifier names an attribute and not a column, so it serves both E and X; the entity is
    // supplied with each statement.
    const auto key = kv("pk", "isEqualTo:", core::num(1));
    ACCEPTED(c, FBSQLExpression::updateStatementForRowQualifierEntity(row({{"name", text("beta")}}),
                                                                      key, m.e)
                    ->statement());
    EXPECT_EQ(rows(c, select(m.e, kv("name", "isEqualTo:", core::str("beta"))))->count(), 1);
    ACCEPTED(c, FBSQLExpression::updateStatementForRowQualifierEntity(
                    row({{"name", text("top")}, {"parentKey", dbclient::FBNull::null()}}),
                    kv("pk", "isEqualTo:", core::num(3)), m.folder)
                    ->statement());
    // Folder 1 had no parent from the start and folder 3 has just lost its own, which makes two.
    EXPECT_EQ(rows(c, select(m.folder, null("parentKey")))->count(), 2);

    // Deleting an object of X takes rows from X, D and B. The fixture has a single row in B, so an
    // empty B shows that the topmost level was reached too.
    acceptAll(c, FBSQLExpression::deleteStatementsWithQualifierEntity(key, m.x));
    EXPECT_EQ(rows(c, select(m.b))->count(), 0) << "every level of the object is gone";

    // The statement for a new key answers one row whose first cell is a number; the row is checked
    // first because the cell is read by position.
    auto unique = rowsOf(*c, FBSQLExpression::selectStatementForPrimaryKey(m.x)->statement());
    ASSERT_TRUE(unique);
    ASSERT_EQ(unique->count(), 1);
    EXPECT_TRUE(core::cast<core::Number>(cell(unique, 0, 0)));
    ACCEPTED(c, FBSQLExpression::fixStatementForPrimaryKeyCounter(m.x)->statement());

    // The user and the group must exist before ownership can be given to them. They are created in
    // upper case, while the calls below pass "editor" and "Staff", so the generated names have to
    // match despite the different case.
    ACCEPTED(c, "CREATE USER \"EDITOR\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"EDITOR\";");
    ACCEPTED(c, "CREATE GROUP \"STAFF\";");
    ACCEPTED(c, "COMMIT;");
    // The masks cover the nine low bits all set, none set, two neighbouring bits (0x18) and two
    // bits with a gap between them (0xA0).
    for (std::uint32_t mask : {0x1FFu, 0x0u, 0x18u, 0xA0u})
        ACCEPTED(c, FBSQLExpression::privilegesStatementWithQualifierEntityMask(key, m.e, mask)
                        ->statement());
    ACCEPTED(c, FBSQLExpression::setOwnerStatementWithQualifierEntityOwner(key, m.e, "editor")
                    ->statement());
    ACCEPTED(
        c,
        FBSQLExpression::setGroupStatementWithQualifierEntityGroup(key, m.e, "Staff")->statement());
    // The row is deleted last because the privilege, owner and group statements above all address
    // it by its key.
    ACCEPTED(c, FBSQLExpression::deleteStatementWithQualifierEntity(key, m.e)->statement());
    ACCEPTED(c, "COMMIT;");
    EXPECT_EQ(rows(c, select(m.e))->count(), 0);
}

// A text is prepared once on its way into a row and once into a condition, and reads back
// as it was.
TEST(FBSQLExpressionLive, QuotesAreDoubledOnce)
{
    const Models m;
    auto c = modelDatabase(m);
    ASSERT_TRUE(c);
    fill(m, c);
    // text() doubles the quote for the row, while the condition below gets the plain text. A
    // second doubling on either side would store or search a different name, and the select would
    // find nothing.
    insert(c, m.e, {{"pk", core::num(7)}, {"name", text("O'Neil")}, {"ownerKey", core::num(1)}});
    ACCEPTED(c, "COMMIT;");
    auto found = rows(c, select(m.e, kv("name", "isEqualTo:", core::str("O'Neil"))));
    ASSERT_EQ(found->count(), 1);
    // The name is the second column of E's rows, after the key.
    EXPECT_EQ(core::textOf(cell(found, 0, 1)), "O'Neil");
    // The pattern is in lower case but must find O'Neil, so the last argument turns off the
    // distinction of case. The quote in the pattern has to be prepared as well.
    EXPECT_EQ(rows(c, select(m.e, kv("name", "isLike:", core::str("o'n*"), false)))->count(), 1);
    // One statement takes both routes: the new name arrives prepared and the name in the condition
    // does not.
    ACCEPTED(c,
             FBSQLExpression::updateStatementForRowQualifierEntity(
                 row({{"name", text("it's")}}), kv("name", "isEqualTo:", core::str("O'Neil")), m.e)
                 ->statement());
    // The row is found by its key, since the old name no longer matches.
    auto updated = rows(c, select(m.e, kv("pk", "isEqualTo:", core::num(7))));
    ASSERT_EQ(updated->count(), 1);
    EXPECT_EQ(core::textOf(cell(updated, 0, 1)), "it's");
}

TEST(FBSQLExpressionLive, CascadeStatementsAreAccepted)
{
    Models m;
    // The relationship compares the folder's key with the size of D, so a path key of 5 reaches
    // the D row of size 5.
    auto ds = relate(m.folder, "ds", m.d, "pk", "size", true, false, FBDeleteRuleCascade);
    auto c = modelDatabase(m);
    ASSERT_TRUE(c);
    fill(m, c);
    const std::vector<Ref<FBRelationship>> pages = {m.folder->relationshipNamed("items"),
                                                    m.item->relationshipNamed("pages")};
    // Key 2 is that of folder 2, whose item 1 holds page 10; the path therefore answers one key.
    auto keys = rows(c, FBSQLExpression::selectStatementForPathKey(pages, 2));
    ASSERT_EQ(keys->count(), 1);
    EXPECT_EQ(core::cast<core::Number>(cell(keys, 0, 0))->intValue(), 10);
    // The pages go before the items because their condition looks up the items of the folder. With
    // the items deleted first, it would find none and the pages would stay.
    acceptAll(c, FBSQLExpression::deleteStatementsForPathKey(pages, 2));
    acceptAll(
        c, FBSQLExpression::deleteStatementsForPathKey({m.folder->relationshipNamed("items")}, 2));
    // This removes the object of key 1 from X, D and B, which the last two checks of the test rely
    // on.
    acceptAll(c, FBSQLExpression::deleteStatementsForPathKey({ds}, 5));
    // The walk from the root folder removes the whole tree.
    auto root = FBObject::createObjectForEntity(m.folder);
    // The key is the one value the object is given; the rest of the walk is done by conditions on
    // the server.
    root->setValuesForAttributes({core::num(1)}, {m.folder->attributeNamed("pk")});
    root->setValid();
    // A limit of 0 still covers the object, its children and their children. That is just the
    // depth of the fixture, folders 1, 2 and 3; a deeper folder would be left behind.
    acceptAll(c, FBSQLExpression::deleteStatementsForObjectSelectStatementsRecursionsExpression(
                     *root, nullptr, 0, nullptr));
    ACCEPTED(c, "COMMIT;");
    EXPECT_EQ(rows(c, select(m.folder))->count(), 0);
    EXPECT_EQ(rows(c, select(m.page))->count(), 0);
    EXPECT_EQ(rows(c, select(m.item))->count(), 0);
    EXPECT_EQ(rows(c, select(m.b))->count(), 0);
    EXPECT_EQ(rows(c, select(m.x))->count(), 0);
}

// Values are written to the columns of TYPED and read back, which also shows that the server
// understands a literal as it was meant. fill() is not called, so the two rows inserted here are
// the only ones.
TEST(FBSQLExpressionLive, LiteralsOfEveryColumnTypeAreAccepted)
{
    const Models m;
    auto c = modelDatabase(m);
    ASSERT_TRUE(c);
    const auto zone = core::TimeZone::timeZoneForSecondsFromGMT(-(5 * 3600 + 30 * 60));
    const auto stamp = core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(
        2024, 2, 29, 13, 45, 10, zone);
    // Large values are written through the connection first, and the row then takes the handles
    // that come back.
    const Id clob = c->writeCLOB("a 'clob'");
    // The zero byte at the start would cut the data short if its length were taken from a
    // terminator.
    const auto blob = c->writeBLOB(core::Data::with(QByteArray("\x00\xff", 2)));
    ASSERT_TRUE(clob && blob);
    insert(c, m.typed,
           {{"pk", core::num(2)},
            {"flag", core::boolean(true)},
            {"count", core::num(-7)},
            {"small", core::num(3)},
            {"ratio", core::num(2.5)},
            {"real", core::num(0.25)},
            {"precise", core::num(1e20)},
            {"amount", core::DecimalNumber::decimalNumberWithString(u"12345678.90")},
            {"code", text("'")},
            {"text", text("it's")},
            {"bits", core::Data::with(QByteArray("\x0a", 1))},
            {"bytes", core::Data::with(QByteArray("\x1f\x00", 2))},
            {"day", stamp},
            {"time", stamp},
            {"zonedTime", core::str("13:45:10")},
            {"stamp", stamp},
            {"zoned", stamp},
            {"months", core::num(-14)},
            {"span", core::num(90061.5)},
            {"clob", clob},
            {"blob", blob}});
    // These values change on the way: a flag of 2 is written as UNKNOWN, and -59.96 seconds are
    // rounded to a full minute.
    insert(c, m.typed, {{"pk", core::num(3)}, {"flag", core::num(2)}, {"span", core::num(-59.96)}});
    ACCEPTED(c, "COMMIT;");
    // Sorting by key makes key 2 row 0 and key 3 row 1, on which the checks below depend.
    auto back = rows(c, select(m.typed, {}, sorted({{"pk", true}})));
    ASSERT_EQ(back->count(), 2);
    // The cell is found by the attribute's position in allAttributes(), which has to match the
    // column order of the select. An unknown name answers a null value.
    auto at = [&](int r, const char *name) {
        for (qsizetype i = 0; i < qsizetype(m.typed->allAttributes().size()); ++i)
            if (m.typed->allAttributes()[size_t(i)]->name() == QLatin1String(name))
                return cell(back, r, i);
        return Id();
    };
    EXPECT_EQ(core::cast<core::Number>(at(0, "count"))->intValue(), -7);
    EXPECT_EQ(core::textOf(at(0, "code")), "'");
    EXPECT_EQ(core::textOf(at(0, "text")), "it's");
    EXPECT_EQ(core::textOf(at(0, "amount")), "12345678.9");
    EXPECT_EQ(core::textOf(at(0, "time")), "13:45:10");
    EXPECT_EQ(core::cast<core::Number>(at(0, "months"))->intValue(), -14);
    EXPECT_DOUBLE_EQ(core::cast<core::Number>(at(0, "span"))->doubleValue(), 90061.5);
    // The two dates are compared as moments and not by their fields, so the zone in which the
    // server's value is presented does not matter.
    EXPECT_DOUBLE_EQ(
        core::cast<core::CalendarDate>(at(0, "zoned"))->timeIntervalSinceReferenceDate(),
        stamp->timeIntervalSinceReferenceDate());
    // The row holds a handle rather than the content, so the text and the bytes are fetched
    // through the connection.
    EXPECT_EQ(c->readCLOB(at(0, "clob"))->string(), "a 'clob'");
    EXPECT_EQ(c->readBLOB(at(0, "blob"))->bytes(), QByteArray("\x00\xff", 2));
    // An UNKNOWN flag is read back as FBNull and not as a number.
    EXPECT_TRUE(dbclient::FBNull::isNull(at(1, "flag").get())) << "UNKNOWN";
    EXPECT_DOUBLE_EQ(core::cast<core::Number>(at(1, "span"))->doubleValue(), -60.0);
}

} // namespace
