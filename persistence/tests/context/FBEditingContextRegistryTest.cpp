#include <persistence/testing/ContextFixture.h>

#include <persistence/context/FBEditingContextEditor.h>
#include <persistence/objects/FBObjectID.h>

using namespace contexttest;

namespace {

std::string fillTags()
{
    return runAsSystem({"INSERT INTO \"TAG\" (\"PK\",\"LABEL\") VALUES (1,'one'),(2,'two'),"
                        "(3,'three');"});
}

Ref<FBObjectID> tagID(int key, const QString &host = "localhost")
{
    return FBObjectID::initWithEntityNamePrimaryKey1PrimaryKey2HostDatabase("Tag", key, -1, host,
                                                                            livetest::DatabaseName);
}

// Counts what its context tells it.
class CountingEditor : public core::Object, public FBEditingContextEditor
{
public:
    void releaseEditingContext() override { ++released; }
    int released = 0;
};

} // namespace

// A context exists only with its channel. Look-ups: lists of IDs answer all or nothing,
// another database's ID answers nil without a statement, inserted objects are found by
// key only when asked. Shut-down detaches objects and editors and cancels the pending
// rollback, which would otherwise keep the context alive.
TEST_F(LiveContext, LifeCycleAndLookUps)
{
    EXPECT_FALSE(FBEditingContext::createEditingContextForModel({}));
    Library nowhere{QString()};
    EXPECT_FALSE(FBEditingContext::createEditingContextForModel(nowhere.model));

    ASSERT_EQ(fillTags(), "");
    auto ctx = FBEditingContext::createEditingContextForModel(library.model);
    ASSERT_TRUE(ctx);
    StatementLog log;
    EXPECT_FALSE(ctx->objectsForObjectIDs(core::Array::with({tagID(1), tagID(99), tagID(2)})));
    auto two = ctx->objectsForObjectIDs(core::Array::with({tagID(2), tagID(1)}));
    ASSERT_TRUE(two);
    ASSERT_EQ(two->count(), 2);
    EXPECT_EQ(text(core::cast<FBObject>(two->objectAtIndex(0)), "label"), "two");
    // By global IDs alike; an unloaded object is forgotten and read anew (it keeps its
    // context: nothing else is told).
    {
        auto first = core::cast<FBObject>(two->objectAtIndex(1));
        auto byGlobal = ctx->objectsForGlobalIDs(core::Array::with({first->globalID()}));
        ASSERT_TRUE(byGlobal);
        EXPECT_EQ(byGlobal->objectAtIndex(0).get(), first.get());
        ctx->unloadObjects(core::Array::with({first}));
        auto reread = ctx->objectForObjectID(tagID(1));
        ASSERT_TRUE(reread);
        EXPECT_NE(reread.get(), first.get());
        EXPECT_EQ(text(reread, "label"), "one");
        two = {};
    }
    // Access levels: 2 at the start, 0 read only.
    EXPECT_EQ(ctx->accesslevel(), 2u);
    ctx->setAccesslevel(0);
    EXPECT_TRUE(ctx->isReadOnly());
    EXPECT_EQ(ctx->accesslevel(), 0u);
    ctx->setAccesslevel(2);
    log.mark();
    EXPECT_FALSE(ctx->objectForObjectID(tagID(3, "elsewhere")));
    EXPECT_EQ(log.lines(), QStringList());

    // Keys drawn after rows made by hand: the counter is set past them first.
    ctx->fixPrimaryKeyCounterForEntity(library.tag);
    auto fresh = FBObject::createObjectForEntity(library.tag);
    ASSERT_TRUE(ctx->insertObject(fresh));
    EXPECT_TRUE(core::isEqual(fresh->primaryKey(), core::num(4)));
    EXPECT_EQ(ctx->objectWithPrimaryKeyEntityNameIncludeInsertedObjects(core::num(4), "Tag", true),
              fresh);
    EXPECT_FALSE(ctx->objectWithPrimaryKeyEntityName(core::num(4), "Tag"));

    // Key counters and temporary IDs need no fixing: these send nothing.
    log.mark();
    FBEditingContext::setFetchMargin(5);
    ctx->fixPrimaryKeyCounters();
    ctx->replaceTemporaryGlobalIDWithGlobalID(fresh->globalID(), fresh->globalID());
    EXPECT_EQ(log.lines(), QStringList());

    log.mark();
    ctx->printChanges();
    EXPECT_EQ(log.lines().size(), 3);
    EXPECT_TRUE(log.lines().value(0).startsWith("_insertedObjects "));

    auto editor = core::make<CountingEditor>();
    ctx->addEditor(editor);
    auto one = ctx->objectWithPrimaryKeyEntityName(core::num(1), "Tag");
    ASSERT_TRUE(one);
    ctx->shutdown();
    EXPECT_FALSE(one->editingContext());
    EXPECT_FALSE(fresh->editingContext());
    EXPECT_EQ(editor->released, 1);
    EXPECT_EQ(ctx->retainCount(), 1);
    EXPECT_EQ(core::RunLoop::currentRunLoop()->pendingPerformCount(), 0);
}

// Collecting garbage drops what only the registry holds and keeps what others hold,
// invalidating it when asked; an object with unsaved changes is neither dropped nor
// re-read, so the save still writes it. A refetch forgets the windows and re-reads all.
TEST_F(LiveContext, CollectingGarbageKeepsHeldAndUnsavedObjects)
{
    ASSERT_EQ(fillTags(), "");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    Ref<FBObject> one = ctx->objectWithPrimaryKeyEntityName(core::num(1), "Tag");
    ctx->objectWithPrimaryKeyEntityName(core::num(2), "Tag")
        ->takeValueForKey(core::str("changed"), "label");
    ASSERT_EQ(ctx->registeredObjects()->count(), 3);

    ctx->collectGarbageAndInvalidate(false);
    EXPECT_EQ(ctx->registeredObjects()->count(), 2);
    EXPECT_TRUE(one->isValid());
    auto two =
        ctx->objectWithPrimaryKeyEntityNameIncludeInsertedObjects(core::num(2), "Tag", false);
    ASSERT_TRUE(two);
    EXPECT_EQ(text(two, "label"), "changed");
    two = nullptr;

    ctx->collectGarbageAndInvalidate(true);
    EXPECT_FALSE(one->isValid());
    StatementLog log;
    ctx->saveChanges();
    EXPECT_EQ(log.starting({"UPDATE"}),
              QStringList{R"(UPDATE "TAG" SET "LABEL" = 'changed' WHERE "PK" = 2;)"});
    EXPECT_EQ(column(R"(SELECT "LABEL" FROM "TAG" WHERE "PK" = 2;)"), QStringList{"changed"});

    Posts invalidated("FBInvalidatedAllObjectsInStoreNotification", ctx.ref().get());
    EXPECT_EQ(text(one, "label"), "one");
    ASSERT_FALSE(ctx->fetchedObjectsEntries()->isEmpty());
    ctx->refetch();
    EXPECT_TRUE(ctx->fetchedObjectsEntries()->isEmpty());
    EXPECT_FALSE(one->isValid());
    EXPECT_EQ(invalidated.count, 1);
}
