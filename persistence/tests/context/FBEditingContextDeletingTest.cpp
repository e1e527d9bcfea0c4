/*
 * Runs deletions through an editing context on a live database and checks them from four sides:
 * the answer of deleteObject, the messages shown, the DELETE statements logged and the rows left
 * after a save. Each test commits its rows over a separate channel before it opens the context,
 * then deletes, saves and reads the tables back over another connection, which sees committed data
 * only. One test keeps the library's delete rules; the other changes them so that a refusal comes
 * only in the middle of a cascade.
 */
#include <persistence/testing/ContextFixture.h>

#include <persistence/context/FBEditingContextEditor.h>

#include <platform/core/runtime/Class.h>

using namespace contexttest;

namespace {

// A book that may not be deleted once it stands on no shelf.
class ContextGuardedBook : public FBObject
{
    CORE_OBJECT(ContextGuardedBook)
public:
    // Reads the relationship at the moment of the call, so the answer can turn from true to false
    // within one cascade, as soon as the shelf is nullified.
    bool shouldDelete() override { return bool(valueForKey("shelf")); }
};

// Remembers what its context deleted.
class DeletionEditor : public core::Object, public FBEditingContextEditor
{
public:
    void editingContextDidDeleteObject(FBEditingContext &, const Ref<FBObject> &object) override
    {
        // The entity is the object's own: book 2, fetched as a Book, is recorded as "Novel 2".
        deleted << object->entity()->name() + u' ' + core::textOf(object->primaryKey());
    }
    QStringList deleted;
};

} // namespace

// The string must equal the class name the second test gives the Book entity.
CORE_DEFINE_CLASS(ContextGuardedBook, FBObject, "ContextGuardedBook") {}

namespace {

QStringList deletes(const StatementLog &log)
{
    return log.starting({"DELETE"});
}

} // namespace

// A deny relationship that holds objects refuses the deletion with message 4 and its count,
// also when it is reached through cascades: nothing is sent then. Cascades delete what
// they reach, one DELETE per level of each object and the deepest rows first; nullify
// unlinks. Editors hear of every deletion, and the commit makes them final.
TEST_F(LiveContext, DeleteRulesDenyCascadeAndNullify)
{
    // Shelf 1 is held directly by books 1 and 2. Shelf 2 has no books, but its note 3 carries a
    // pin, so its refusal comes one cascade further down. Book 2 is a novel with two editions and
    // a tag link, which gives the cascade several tables to clear.
    ASSERT_EQ(runAsSystem({
                  "INSERT INTO \"SHELF\" (\"PK\",\"NAME\") VALUES (1,'Full'),(2,'Pinned');",
                  "INSERT INTO \"NOTE\" (\"PK\",\"SHELF_PK\",\"TEXT\") VALUES "
                  "(1,1,'a'),(2,1,'b'),(3,2,'pinned');",
                  "INSERT INTO \"PIN\" (\"PK\",\"NOTE_PK\") VALUES (1,3);",
                  "INSERT INTO \"BOOK\" (\"PK\",\"TITLE\",\"SHELF_PK\") VALUES "
                  "(1,'Plain',1),(2,'Dune',1);",
                  "INSERT INTO \"NOVEL\" (\"PK\",\"GENRE\") VALUES (2,'sf');",
                  "INSERT INTO \"EDITION\" (\"BOOK_PK\",\"NUMBER\",\"TEXT\") VALUES "
                  "(2,1,'first'),(2,2,'second');",
                  "INSERT INTO \"TAG\" (\"PK\",\"LABEL\") VALUES (1,'kept');",
                  "INSERT INTO \"BOOK_TAG\" (\"PK\",\"BOOK_PK\",\"TAG_PK\") VALUES (1,2,1);",
              }),
              "");
    Shown shown;
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    auto editor = core::make<DeletionEditor>();
    ctx->addEditor(editor);
    // Adding the same editor again must not register it twice, or each deletion would be recorded
    // twice below.
    ctx->addEditor(editor);
    EXPECT_EQ(ctx->editors()->count(), 1);
    auto full = only(*ctx, "Shelf", equal("pk", core::num(1)));
    auto pinned = only(*ctx, "Shelf", equal("pk", core::num(2)));
    ASSERT_TRUE(full && pinned);
    StatementLog log;

    EXPECT_FALSE(ctx->deleteObject(full));
    EXPECT_FALSE(ctx->deleteObject(pinned));
    // The second message names the Note, not the Shelf: the object whose deny rule holds is the
    // one reported.
    EXPECT_EQ(shown.texts,
              QStringList({"This Shelf cannot be deleted: its relationship books still holds 2 "
                           "objects.",
                           "This Note cannot be deleted: its relationship pins still holds 1 "
                           "objects."}));
    EXPECT_EQ(deletes(log), QStringList());
    EXPECT_FALSE(ctx->hasDeletedObjects());
    EXPECT_FALSE(ctx->isDeleting());

    auto dune = only(*ctx, "Book", equal("pk", core::num(2)));
    ASSERT_TRUE(dune);
    auto tag = only(*ctx, "Tag", equal("pk", core::num(1)));
    // Reads the links before the deletion, so that the later count of 0 shows an array already
    // loaded being updated.
    ASSERT_EQ(core::cast<core::Array>(tag->valueForKey("links"))->count(), 1);
    ASSERT_TRUE(ctx->deleteObject(dune));
    EXPECT_EQ(deletes(log),
              QStringList({R"(DELETE FROM "EDITION" WHERE ("BOOK_PK" = 2 AND "NUMBER" = 1))",
                           R"(DELETE FROM "EDITION" WHERE ("BOOK_PK" = 2 AND "NUMBER" = 2))",
                           R"(DELETE FROM "BOOK_TAG" WHERE "PK" = 1)",
                           R"(DELETE FROM "NOVEL" WHERE "PK" = 2)",
                           R"(DELETE FROM "BOOK" WHERE "PK" = 2)"}));
    EXPECT_EQ(core::cast<core::Array>(tag->valueForKey("links"))->count(), 0);
    EXPECT_EQ(core::cast<core::Array>(full->valueForKey("books"))->count(), 1);
    // Deleting a deleted object succeeds without telling the editors again: "Novel 2" stands only
    // once in their list.
    EXPECT_TRUE(ctx->deleteObject(dune));

    log.mark();
    // The count follows deletions not yet saved: with book 2 gone, only book 1 still holds the
    // shelf.
    EXPECT_FALSE(ctx->deleteObject(full));
    EXPECT_EQ(shown.texts.last(),
              "This Shelf cannot be deleted: its relationship books still holds 1 objects.");
    ASSERT_TRUE(ctx->deleteObject(only(*ctx, "Book", equal("pk", core::num(1)))));
    ASSERT_TRUE(ctx->deleteObject(full));
    EXPECT_EQ(deletes(log), QStringList({R"(DELETE FROM "BOOK" WHERE "PK" = 1)",
                                         R"(DELETE FROM "NOTE" WHERE "PK" = 1)",
                                         R"(DELETE FROM "NOTE" WHERE "PK" = 2)",
                                         R"(DELETE FROM "SHELF" WHERE "PK" = 1)"}));
    // Eight entries for nine DELETEs, because the novel takes two statements but is one object.
    // Both editions read "Edition 2", the text showing their shared book key and not their number.
    EXPECT_EQ(editor->deleted, QStringList({"Edition 2", "Edition 2", "BookTag 1", "Novel 2",
                                            "Book 1", "Note 1", "Note 2", "Shelf 1"}));

    ctx->saveChanges();
    EXPECT_FALSE(dune->editingContext());
    EXPECT_FALSE(ctx->registeredObjects()->objectForKey(Id(full->globalID())));
    // Shelf 2 and its note 3 outlive the save, since their refused deletion left nothing behind to
    // commit.
    EXPECT_EQ(column(R"(SELECT "PK" FROM "SHELF";)"), QStringList{"2"});
    EXPECT_EQ(column(R"(SELECT "PK" FROM "NOTE";)"), QStringList{"3"});
    EXPECT_EQ(column(R"(SELECT "PK" FROM "BOOK";)"), QStringList());
    EXPECT_EQ(column(R"(SELECT "TEXT" FROM "EDITION";)"), QStringList());
    EXPECT_EQ(column(R"(SELECT "LABEL" FROM "TAG";)"), QStringList{"kept"});
}

// A cascade that a rule refuses half way, after the check of the whole cascade passed (the
// featured book may not go once the nullified books lost their shelf), sends none of its
// DELETEs: a later save commits no deletion the user never got.
TEST_F(LiveContext, ACascadeRefusedHalfWaySendsNothing)
{
    // Book 1 will be reached twice from the shelf: through books, which now clears its shelf, and
    // through featured, which now cascades to it.
    library.book->setClassName("ContextGuardedBook");
    library.shelf->relationshipNamed("books")->setDeleteRule(FBDeleteRuleNullify);
    library.shelf->relationshipNamed("featured")->setDeleteRule(FBDeleteRuleCascade);
    ASSERT_EQ(runAsSystem({
                  "INSERT INTO \"SHELF\" (\"PK\",\"NAME\",\"FEATURED_PK\") VALUES (1,'Shelf',1);",
                  "INSERT INTO \"NOTE\" (\"PK\",\"SHELF_PK\",\"TEXT\") VALUES (1,1,'a'),(2,1,'b');",
                  "INSERT INTO \"BOOK\" (\"PK\",\"TITLE\",\"SHELF_PK\") VALUES (1,'Featured',1);",
              }),
              "");
    Shown shown;
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    auto shelf = only(*ctx, "Shelf", equal("pk", core::num(1)));
    ASSERT_TRUE(shelf);
    // The check made in advance finds nothing to refuse, as the book still has its shelf at this
    // point.
    EXPECT_EQ(ctx->messageForDeletingObject(shelf), QString());
    StatementLog log;
    EXPECT_FALSE(ctx->deleteObject(shelf));
    EXPECT_EQ(shown.texts, QStringList{"This object may not be deleted."});
    EXPECT_EQ(deletes(log), QStringList());
    EXPECT_FALSE(ctx->hasDeletedObjects());
    EXPECT_FALSE(ctx->isDeleting());
    // A DELETE sent before the refusal would become permanent here, so the notes and the shelf
    // must still be there afterwards.
    ctx->saveChanges();
    EXPECT_EQ(column(R"(SELECT "PK" FROM "NOTE";)"), QStringList({"1", "2"}));
    EXPECT_EQ(column(R"(SELECT "PK" FROM "SHELF";)"), QStringList{"1"});
}
