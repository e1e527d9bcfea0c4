#include <persistence/testing/ContextFixture.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Data.h>

using namespace contexttest;

namespace {

// A tag that refuses to be saved under the label "refused".
class ContextCheckedTag : public FBObject
{
    CORE_OBJECT(ContextCheckedTag)
public:
    Ref<core::Exception> validateForSave() override
    {
        if (text(Ref<FBObject>(this), "label") != QLatin1String("refused"))
            return {};
        return core::make<core::Exception>(QStringLiteral("ValidationException"),
                                           QStringLiteral("a refused label"));
    }
};

} // namespace

CORE_DEFINE_CLASS(ContextCheckedTag, FBObject, "ContextCheckedTag") {}

namespace {

Ref<FBObject> made(FBEditingContext &context, const Ref<FBEntity> &entity,
                   std::initializer_list<std::pair<QString, Id>> values)
{
    auto object = FBObject::createObjectForEntity(entity);
    EXPECT_TRUE(context.insertObject(object));
    for (const auto &[key, value] : values)
        object->takeValueForKey(value, key);
    return object;
}

} // namespace

// A new novel on a new shelf with two new tags: one key statement per new object (the
// root table's counter for the novel) and per join row, one INSERT per level with the
// novel's own table first, the join rows of the flattened relationship, the commit, and
// then the save's notification. Another context finds all of it.
TEST_F(LiveContext, SavingNewObjectsWritesEveryLevelAndJoinRow)
{
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    Posts saved("FBEditingContextDidSaveChangesNotification", ctx.ref().get());
    int committedBeforeNotice = -1;
    StatementLog log;
    core::NotificationCenter::defaultCenter()->addObserver(
        &committedBeforeNotice, "FBEditingContextDidSaveChangesNotification", ctx.ref().get(),
        [&](const Ref<core::Notification> &) { committedBeforeNotice = log.count("COMMIT"); });

    auto shelf = made(*ctx, library.shelf, {{"name", core::str("New shelf")}});
    auto novel = FBObject::createObjectForEntity(library.novel);
    novel->takeValueForKey(core::str("New"), "title");
    novel->takeValueForKey(core::str("sf"), "genre");
    ASSERT_TRUE(shelf->addObjectToBothSidesOfRelationshipWithKey(novel, "books"));
    EXPECT_EQ(novel->valueForKey("shelf"), Id(shelf));
    for (const char *label : {"a", "b"}) {
        auto tag = FBObject::createObjectForEntity(library.tag);
        tag->takeValueForKey(core::str(label), "label");
        ASSERT_TRUE(novel->addObjectToBothSidesOfRelationshipWithKey(tag, "tags"));
    }
    ctx->saveChanges();
    core::NotificationCenter::defaultCenter()->removeObserver(&committedBeforeNotice);

    EXPECT_EQ(log.starting({"SELECT UNIQUE", "INSERT", "UPDATE", "DELETE", "COMMIT"}),
              QStringList({
                  R"(SELECT UNIQUE FROM "SHELF";)",
                  R"(SELECT UNIQUE FROM "BOOK";)",
                  R"(SELECT UNIQUE FROM "TAG";)",
                  R"(SELECT UNIQUE FROM "TAG";)",
                  R"(INSERT INTO "SHELF" ("PK","NAME") VALUES (1,'New shelf');)",
                  R"(INSERT INTO "NOVEL" ("PK","GENRE") VALUES (1,'sf');)",
                  R"(INSERT INTO "BOOK" ("PK","TITLE","SHELF_PK") VALUES (1,'New',1);)",
                  R"(INSERT INTO "TAG" ("PK","LABEL") VALUES (1,'a');)",
                  R"(INSERT INTO "TAG" ("PK","LABEL") VALUES (2,'b');)",
                  R"(SELECT UNIQUE FROM "BOOK_TAG";)",
                  R"(SELECT UNIQUE FROM "BOOK_TAG";)",
                  R"(INSERT INTO "BOOK_TAG" ("PK","BOOK_PK","TAG_PK") VALUES (1,1,1);)",
                  R"(INSERT INTO "BOOK_TAG" ("PK","BOOK_PK","TAG_PK") VALUES (2,1,2);)",
                  "COMMIT",
              }));
    EXPECT_EQ(saved.count, 1);
    EXPECT_EQ(committedBeforeNotice, 1);
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_FALSE(ctx->isContextEdited());
    EXPECT_EQ(ctx->objectForGlobalID(novel->globalID()), novel);
    EXPECT_EQ(ctx->registeredObjects()->objectForKey(Id(novel->globalID())), Id(novel));

    Context other(library.model);
    auto found = only(*other, "Book", equal("title", core::str("New")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->className(), "ContextNovel");
    EXPECT_EQ(text(found, "genre"), "sf");
    EXPECT_EQ(text(found, "shelf.name"), "New shelf");
    auto tags = core::cast<core::Array>(found->valueForKey("tags"));
    ASSERT_TRUE(tags);
    QStringList labels;
    for (const Id &t : tags->items())
        labels << text(core::cast<FBObject>(t), "label");
    labels.sort();
    EXPECT_EQ(labels, QStringList({"a", "b"}));
}

// Large objects are written as such and read back through the reading context's channel:
// the stored handle gives way to the text or the data, once.
TEST_F(LiveContext, LargeObjectsAreReadThroughTheChannel)
{
    const QByteArray bytes("\x00\x01image\xff", 9);
    {
        Context ctx(library.model);
        ASSERT_TRUE(ctx);
        made(*ctx, library.scan,
             {{"text", core::str(QStringLiteral("a long text, é"))},
              {"image", core::Data::with(bytes)}});
        ctx->saveChanges();
    }
    Context other(library.model);
    auto found = other->objectsWithFetchSpecification(query("Scan"));
    ASSERT_TRUE(found && found->count() == 1);
    auto scan = core::cast<FBObject>(found->firstObject());
    auto text = core::cast<core::String>(scan->valueForKey("text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("a long text, é"));
    auto image = core::cast<core::Data>(scan->valueForKey("image"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bytes(), bytes);
    EXPECT_EQ(scan->valueForKey("image"), Id(image)); // read once, kept
}

// A change writes one UPDATE per table it touches, each under the object's key; a to-one
// relationship set to nothing writes NULL. The row's owner, group and privileges change
// at once, one statement per level, the object's own first. An object that becomes one of
// a sub-entity gains that level's row and, once committed, its entity and identity.
TEST_F(LiveContext, UpdatesAndRowRolesArePerTable)
{
    ASSERT_EQ(runAsSystem({"INSERT INTO \"SHELF\" (\"PK\",\"NAME\") VALUES (1,'Shelf');",
                           "INSERT INTO \"BOOK\" (\"PK\",\"TITLE\",\"SHELF_PK\") VALUES "
                           "(2,'Dune',1);",
                           "INSERT INTO \"NOVEL\" (\"PK\",\"GENRE\") VALUES (2,'sf');",
                           "INSERT INTO \"BOOK\" (\"PK\",\"TITLE\") VALUES (5,'Plain');",
                           "CREATE USER \"EDITOR\"", "CREATE GROUP \"STAFF\""}),
              "");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    StatementLog log;
    auto novel = only(*ctx, "Book", equal("pk", core::num(2)));
    ASSERT_TRUE(novel);
    novel->takeValueForKey(core::str("Dune II"), "title");
    novel->takeValueForKey(core::str("space"), "genre");
    ctx->saveChanges();
    novel->takeValueForKey(nullptr, "shelf");
    ctx->saveChanges();
    EXPECT_EQ(log.starting({"UPDATE", "COMMIT"}),
              QStringList({R"(UPDATE "BOOK" SET "TITLE" = 'Dune II' WHERE "PK" = 2;)",
                           R"(UPDATE "NOVEL" SET "GENRE" = 'space' WHERE "PK" = 2;)", "COMMIT",
                           R"(UPDATE "BOOK" SET "SHELF_PK" = NULL WHERE "PK" = 2;)", "COMMIT"}));
    EXPECT_EQ(column(R"(SELECT "TITLE" FROM "BOOK" WHERE "PK" = 2 AND "SHELF_PK" IS NULL;)"),
              QStringList{"Dune II"});

    log.mark();
    novel->setRLPOwner("editor");
    novel->setRLPGroup("staff");
    novel->setRLPPrivileges(0x1ff);
    EXPECT_TRUE(ctx->isContextEdited());
    EXPECT_EQ(
        log.starting({"UPDATE"}),
        QStringList({R"(UPDATE "NOVEL" SET USER "EDITOR" WHERE "PK" = 2)",
                     R"(UPDATE "BOOK" SET USER "EDITOR" WHERE "PK" = 2)",
                     R"(UPDATE "NOVEL" SET GROUP "STAFF" WHERE "PK" = 2)",
                     R"(UPDATE "BOOK" SET GROUP "STAFF" WHERE "PK" = 2)",
                     R"(UPDATE "NOVEL" SET PRIVILEGES (USER = *,GROUP = *,* = *) WHERE "PK" = 2)",
                     R"(UPDATE "BOOK" SET PRIVILEGES (USER = *,GROUP = *,* = *) WHERE "PK" = 2)"}));
    ctx->commit();
    for (const char *table : {"NOVEL", "BOOK"})
        EXPECT_EQ(
            column(QStringLiteral(
                       R"(SELECT "_ROW_OWNER" || '|' || "_ROW_GROUP" FROM "%1" WHERE "PK" = 2;)")
                       .arg(QLatin1String(table))),
            QStringList{"EDITOR|STAFF"})
            << table;

    auto plain = only(*ctx, "Book", equal("pk", core::num(5)));
    ASSERT_TRUE(plain);
    log.mark();
    plain->become("Novel");
    ctx->saveChanges();
    EXPECT_EQ(log.starting({"INSERT"}), QStringList{R"(INSERT INTO "NOVEL" ("PK") VALUES (5);)"});
    EXPECT_EQ(plain->entity(), library.novel);
    EXPECT_EQ(ctx->registeredObjects()->objectForKey(Id(plain->globalID())), Id(plain));
    Context other(library.model);
    EXPECT_EQ(only(*other, "Book", equal("pk", core::num(5)))->entity(), library.novel);
}

// An UPDATE the server refuses (the row lets its owner only read it) rolls back the whole
// transaction: "SQLException" with the server's reason, no unsaved work left (the new tag
// is not written either), the held objects read their values again, and the context says
// so.
TEST_F(LiveContext, ARefusedUpdateForgetsTheUnsavedWork)
{
    ASSERT_EQ(
        runAsSystem({"CREATE USER \"ALICE\"", "SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"ALICE\""}),
        "");
    Library mine(livetest::DatabaseName, "ALICE");
    Context ctx(mine.model);
    ASSERT_TRUE(ctx);
    auto shelf = made(*ctx, mine.shelf, {{"name", core::str("Mine")}});
    ctx->saveChanges();
    shelf->setRLPPrivileges(0x1);
    ctx->commit();

    Posts invalidated("FBInvalidatedAllObjectsInStoreNotification", ctx.ref().get());
    StatementLog log;
    auto tag = made(*ctx, mine.tag, {{"label", core::str("unsaved")}});
    shelf->takeValueForKey(core::str("Renamed"), "name");
    EXPECT_EQ(raised([&] { ctx->saveChanges(); }), "SQLException: privilege violation\nDETAIL: No "
                                                   "UPDATE privilege on this row\nSQLSTATE: 42501");
    EXPECT_EQ(log.count("INSERT"), 1);
    EXPECT_EQ(log.count("COMMIT"), 0);
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_FALSE(ctx->isContextEdited());
    EXPECT_EQ(invalidated.count, 1);
    EXPECT_FALSE(shelf->isValid());
    EXPECT_EQ(text(shelf, "name"), "Mine");
    EXPECT_EQ(column(R"(SELECT "LABEL" FROM "TAG";)"), QStringList());

    // The next refusal names its own reason only.
    shelf->takeValueForKey(core::str("Again"), "name");
    EXPECT_EQ(raised([&] { ctx->saveChanges(); }), "SQLException: privilege violation\nDETAIL: No "
                                                   "UPDATE privilege on this row\nSQLSTATE: 42501");
}

// What the save refuses, it refuses before any statement: an object's validation, and
// join rows of a flattened relationship that does not lead through one join entity. The
// records stay for another try.
TEST_F(LiveContext, RefusalsOfTheSaveComeBeforeAnyStatement)
{
    library.tag->setClassName("ContextCheckedTag");
    flattened(library.shelf, "tagsOfBooks", "books.links.tag");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    auto shelf = made(*ctx, library.shelf, {{"name", core::str("Shelf")}});
    auto tag = made(*ctx, library.tag, {{"label", core::str("refused")}});
    StatementLog log;
    EXPECT_EQ(raised([&] { ctx->saveChanges(); }), "ValidationException: a refused label");

    tag->takeValueForKey(core::str("fine"), "label");
    ASSERT_TRUE(shelf->addObjectToBothSidesOfRelationshipWithKey(tag, "tagsOfBooks"));
    EXPECT_EQ(raised([&] { ctx->saveChanges(); }),
              "NSInternalInconsistencyException: The flattened relationship tagsOfBooks of Shelf "
              "does not lead through one join entity: its join rows cannot be saved");
    EXPECT_EQ(log.starting({"INSERT", "UPDATE", "COMMIT"}), QStringList());
    EXPECT_TRUE(ctx->hasInsertedObjects());
    EXPECT_TRUE(ctx->isContextEdited());
}

// A new object for which the key counter gives no key is not taken in: it could neither be
// written nor found again.
TEST(FBEditingContextKeys, AnObjectWithoutKeyIsNotInserted)
{
    struct NoKeys : FBEditingContext
    {
        explicit NoKeys(const Ref<FBModel> &model) : FBEditingContext(model) {}
        std::optional<Id> drawPrimaryKeyForEntity(const Ref<FBEntity> &) override { return Id(); }
    };
    Library library(livetest::DatabaseName);
    auto ctx = core::make<NoKeys>(library.model);
    auto tag = FBObject::createObjectForEntity(library.tag);
    EXPECT_FALSE(ctx->insertObject(tag));
    EXPECT_FALSE(ctx->hasInsertedObjects());
    EXPECT_FALSE(tag->editingContext());
    auto keyed = FBObject::createObjectForEntity(library.tag);
    keyed->setPrimaryKey(core::num(7));
    EXPECT_TRUE(ctx->insertObject(keyed));
    ctx->shutdown();
}
