/*
 * Checks how an editing context tracks inserted, changed and deleted objects, finds them by ID and
 * lets go of them at shutdown. New objects come from make and enter through insertObject; fetched
 * supplies objects that count as saved, so the context starts without changes. The access level
 * decides what may be inserted or deleted, and a refusal returns false and shows a message. The
 * test context also records its fetches, which lets a test prove that a lookup asked for nothing.
 */
#include "ObjectsFixture.h"

#include <persistence/objects/FBObjectID.h>
#include <persistence/objects/FBTemporaryGlobalID.h>

using namespace objectstest;

TEST(FBEditingContext, Inserting)
{
    ShownMessages shown;
    LibraryModel m;
    ContextScope ctx(m.model);
    auto doc = make(m.document, {{"docId", core::num(1)}});
    int storeChanges = 0;
    // The address of the counter serves as the observer's identity, and only notifications from
    // ctx are counted. The observer must be removed before the test ends, because the callback
    // refers to this local variable.
    core::NotificationCenter::defaultCenter()->addObserver(
        &storeChanges, "ModelryChangedInStoreNotification", ctx.get(),
        [&storeChanges](const Ref<core::Notification> &) { ++storeChanges; });

    // Inserting twice succeeds both times, but the second call changes nothing: one inserted
    // object and one notification.
    EXPECT_TRUE(ctx->insertObject(doc));
    EXPECT_TRUE(ctx->insertObject(doc));
    EXPECT_EQ(ctx->insertedObjects()->count(), 1);
    EXPECT_EQ(storeChanges, 1);
    EXPECT_TRUE(doc->isInsertedObject());
    EXPECT_TRUE(ctx->isContextEdited());
    EXPECT_EQ(ctx->objectForGlobalID(doc->globalID()), doc);

    // Another context's object is a programming error.
    ContextScope other(m.model);
    try {
        other->insertObject(doc);
        // Reached only if nothing was thrown; it ends the test as failed.
        FAIL() << "no exception";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.name(), QStringLiteral("*"));
        EXPECT_TRUE(e.reason().contains(QStringLiteral(" already inserted in ")));
    }

    // A read-only context refuses with message 3.
    other->setAccesslevel(0);
    EXPECT_FALSE(other->insertObject(make(m.document, {{"docId", core::num(2)}})));
    // Unlike the foreign object above, a refusal by access level raises no exception: the caller
    // gets false, the user gets the text, and the context stays unchanged.
    EXPECT_EQ(shown.lines(), QStringList{"New objects may not be inserted here."});
    EXPECT_FALSE(other->hasChanges());

    // Without a key the object is known by a temporary ID.
    auto keyless = make(m.folder, {});
    EXPECT_TRUE(ctx->insertObject(keyless));
    EXPECT_TRUE(keyless->globalID()->isTemporary());
    EXPECT_EQ(ctx->objectForGlobalID(keyless->globalID()), keyless);
    core::NotificationCenter::defaultCenter()->removeObserver(&storeChanges);
}

TEST(FBEditingContext, RecordingChanges)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    // A fetched object is registered without being recorded as a change, so the context starts out
    // unedited.
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}});
    EXPECT_FALSE(ctx->hasUpdatedObjects());
    EXPECT_FALSE(ctx->isContextEdited());

    // A change without a property marks the object changed as a whole.
    ctx->objectDidChangeProperty(*doc, QString());
    EXPECT_TRUE(ctx->hasUpdatedObjects());
    // Changes are kept as a set of property names under the object's global ID. An entry with an
    // empty set means the whole object changed, which differs from having no entry at all.
    auto whole = core::cast<core::Set>(ctx->updatedObjects()->objectForKey(Id(doc->globalID())));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->count(), 0);
    EXPECT_TRUE(ctx->isContextEdited());

    // An inserted object's plain changes go with its insert; its join rows are recorded.
    auto fresh = make(m.document, {{"docId", core::num(2)}});
    ASSERT_TRUE(ctx->insertObject(fresh));
    // The title will be written with the insert, so no update entry may appear for it.
    fresh->takeValueForKey(s("T"), "title");
    EXPECT_FALSE(ctx->updatedObjects()->objectForKey(Id(fresh->globalID())));
    auto category = fetched(*ctx, m.category, {{"categoryId", core::num(3)}});
    // Join rows are not part of the object's own row, so this change needs its own entry even
    // though the object is still new.
    ASSERT_TRUE(fresh->addObjectToBothSidesOfRelationshipWithKey(category, "categories"));
    auto recorded =
        core::cast<core::Set>(ctx->updatedObjects()->objectForKey(Id(fresh->globalID())));
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->containsObject(s("categories")));
}

TEST(FBEditingContext, Deleting)
{
    ShownMessages shown;
    LibraryModel m;
    ContextScope ctx(m.model);
    auto saved = fetched(*ctx, m.document, {{"docId", core::num(1)}});
    auto fresh = make(m.document, {{"docId", core::num(2)}});
    ASSERT_TRUE(ctx->insertObject(fresh));

    // An inserted object is only forgotten; deleting it again succeeds.
    EXPECT_TRUE(ctx->deleteObject(fresh));
    // The object was never saved, so there is nothing to delete in the store: it leaves the
    // inserted objects without joining the deleted ones.
    EXPECT_FALSE(ctx->hasInsertedObjects());
    EXPECT_FALSE(ctx->hasDeletedObjects());
    EXPECT_TRUE(ctx->deleteObject(fresh));

    // Level 1 refuses saved objects but not those inserted now.
    ctx->setAccesslevel(1);
    EXPECT_FALSE(ctx->deleteObject(saved));
    EXPECT_EQ(shown.lines(), QStringList{"This object may not be deleted."});
    // Document 3 is inserted and deleted under the same level 1 that just refused the saved
    // document 1.
    auto another = make(m.document, {{"docId", core::num(3)}});
    ASSERT_TRUE(ctx->insertObject(another));
    EXPECT_TRUE(ctx->deleteObject(another));

    ctx->setAccesslevel(2);
    EXPECT_TRUE(ctx->deleteObject(saved));
    // Taken after the first deletion, so that the repeated one can be shown to succeed without
    // adding anything.
    const qsizetype deleted = ctx->deletedObjects()->count();
    EXPECT_TRUE(ctx->deleteObject(saved));
    EXPECT_EQ(ctx->deletedObjects()->count(), deleted);
    EXPECT_TRUE(ctx->deletedObjects()->containsObject(saved));
    // The deleting state lasts only during the call and must be over once deleteObject has
    // returned.
    EXPECT_FALSE(ctx->isDeleting());

    // An object of no context of this one's.
    auto stranger = make(m.document, {{"docId", core::num(4)}});
    // Here the reason for the refusal is returned as text, so the check needs neither a deletion
    // nor a shown message.
    EXPECT_TRUE(
        ctx->messageForDeletingObject(stranger).contains(QStringLiteral(" does not know ")));
}

TEST(FBEditingContext, LookingUpByObjectID)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}});
    // The ID carries host and database besides the key, and the lookup compares them with the
    // context's own.
    auto id = doc->objectID();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->host(), QStringLiteral("localhost"));
    EXPECT_EQ(id->database(), QStringLiteral("Veritome"));
    EXPECT_EQ(ctx->objectForObjectID(id), doc);

    // Another host or database finds nothing and asks nothing.
    for (const auto &[host, database] :
         {std::pair{"elsewhere", "Veritome"}, std::pair{"localhost", "Other"}}) {
        // The key is that of the registered document, so only the differing host or database can
        // make the lookup fail.
        auto foreign = FBObjectID::initWithEntityNamePrimaryKey1PrimaryKey2HostDatabase(
            "Document", 1, -1, host, database);
        EXPECT_FALSE(ctx->objectForObjectID(foreign));
    }
    // Also covers the successful lookup above: a registered object is answered without a fetch.
    EXPECT_TRUE(ctx->fetches.empty());

    // An unregistered one is asked for by its key.
    auto two = FBObjectID::initWithEntityNamePrimaryKey1PrimaryKey2HostDatabase(
        "Version", 4, 2, "localhost", "Veritome");
    // The fetch brings nothing here, so the answer is null; what counts is the request. The keys 4
    // and 2 go to docId and version in that order.
    EXPECT_FALSE(ctx->objectForObjectID(two));
    // Must hold before the first fetch is accessed below.
    ASSERT_EQ(ctx->fetches.size(), 1u);
    EXPECT_EQ(ctx->fetches[0]->qualifier()->description(),
              QStringLiteral("(docId = 4 AND version = 2)"));
}

TEST(FBEditingContext, ShutdownDetachesEveryObject)
{
    LibraryModel m;
    // Held directly, because the test calls shutdown itself and then checks the retain count.
    auto ctx = core::make<TestContext>(m.model);
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}});
    auto fresh = make(m.document, {{"docId", core::num(2)}});
    ASSERT_TRUE(ctx->insertObject(fresh));
    ctx->shutdown();
    EXPECT_FALSE(doc->editingContext());
    EXPECT_FALSE(fresh->editingContext());
    // Only the local reference is left, so neither the objects nor anything else still retains the
    // context after shutdown.
    EXPECT_EQ(ctx->retainCount(), 1);
    // Without a model no context is created, and the result is null.
    EXPECT_FALSE(FBEditingContext::createEditingContextForModel({}));
}
