/*
 * Checks how a stored object answers and changes its values by key: attributes, relationships,
 * dotted paths, registered accessors and keys handed to time-versioned storage. A read may first
 * reread an invalidated row, fetch a relationship or convert a stored handle; a write goes through
 * the change protocol, which posts a notification and informs the context. The tests follow these
 * side effects through counters on the fixture's context, such as rereads and fetches, and through
 * ChangeCounter. Several counts are cumulative, so the order of the steps within a test matters.
 */
#include "ObjectsFixture.h"
#include "TestClasses.h"

#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/foundation/FBStringPlaceHolderExtension.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/objects/FBRelationCarrier.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/runtime/Class.h>
#include <platform/dbclient/client/FBBlobHandle.h>
#include <platform/dbclient/client/FBNull.h>

using namespace objectstest;

namespace {

// A value class made from the stored form by its initialiser.
class StoredPicture : public core::Object
{
    CORE_OBJECT(StoredPicture)
public:
    // Answers the object itself, as an initialiser called by name must, and keeps the handle so
    // that a test can compare it by identity.
    Ref<StoredPicture> initWithHandle(const Id &handle)
    {
        source = handle;
        return Ref<StoredPicture>(this);
    }
    Id source;
};

} // namespace

// The class is registered under a name that differs from its C++ name. Attributes must use the
// registered one, and the initialiser is found by its selector, colon included.
CORE_DEFINE_CLASS(StoredPicture, core::Object, "ObjectsTestPicture")
{
    c.method("initWithHandle:", &StoredPicture::initWithHandle);
}

TEST(FBObject, CreationFollowsTheEntitysClassName)
{
    LibraryModel m("TestDocument");
    // The entity's class name alone decides the class; the caller never names it.
    EXPECT_TRUE(dynamic_cast<TestDocument *>(FBObject::createObjectForEntity(m.document).get()));
    // An empty name, an unknown one and one of a class that is no stored object make FBObjects.
    for (const char *name : {"", "NoSuchClass", "FBEntity"}) {
        // The name can be changed between creations because it is looked up each time an object is
        // made.
        m.folder->setClassName(name);
        auto o = FBObject::createObjectForEntity(m.folder);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->className(), QStringLiteral("FBObject")) << name;
        EXPECT_EQ(o->entity(), m.folder);
        // A new object has no row behind it and no context, so it starts out as not valid.
        EXPECT_FALSE(o->isValid());
        EXPECT_FALSE(o->editingContext());
    }
    EXPECT_FALSE(FBObject::createObjectForEntity({}));
}

TEST(FBObject, WritingThroughAPathPostsOneChangePerChange)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto folder = fetched(*ctx, m.folder, {{"folderId", core::num(5)}, {"name", s("Drafts")}});
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}, {"folderId", core::num(5)}});
    // The document knows its folder only by folderId 5; the path can be followed because the
    // folder is stored under that key.
    ctx->stored["Folder"] = {folder};

    ChangeCounter changes;
    doc->takeValueForKey(s("Atlas"), "folder.name");
    // The change belongs to the last object on the path, so the folder posts it, under its own key
    // and not the dotted one.
    EXPECT_EQ(changes.names, QStringList{"name"});
    ASSERT_EQ(changes.objects.size(), 1u);
    EXPECT_EQ(changes.objects[0], Id(folder));
    EXPECT_TRUE(core::isEqual(doc->valueForKey("folder.name"), s("Atlas")));
    EXPECT_TRUE(core::isEqual(folder->valueDic()->objectForKey("name"), s("Atlas")));
    // The context recorded the change of the folder's property.
    auto changed =
        core::cast<core::Set>(ctx->updatedObjects()->objectForKey(Id(folder->globalID())));
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->containsObject(s("name")));
    EXPECT_TRUE(ctx->isContextEdited());

    // An equal value changes nothing and posts nothing; neither does nil over nil.
    doc->takeValueForKey(s("Atlas"), "folder.name");
    doc->takeValueForKey({}, "kind");
    EXPECT_EQ(changes.names.size(), 1);

    // nil over a value removes the key.
    folder->takeValueForKey({}, "name");
    // The key must be gone altogether; a placeholder for nil would show up in keyValueDic as well.
    EXPECT_FALSE(folder->valueDic()->objectForKey("name"));
    EXPECT_FALSE(folder->keyValueDic()->objectForKey("name"));
    EXPECT_EQ(changes.names.size(), 2);

    // A nil step reads nil and writes nothing, without asking for a destination.
    auto loose = fetched(*ctx, m.document, {{"docId", core::num(2)}});
    // Remembered so that the check below does not depend on how many fetches the steps above
    // needed.
    const size_t fetches = ctx->fetches.size();
    EXPECT_FALSE(loose->valueForKey("folder.name"));
    loose->takeValueForKey(s("X"), "folder.name");
    EXPECT_EQ(changes.names.size(), 2);
    EXPECT_EQ(ctx->fetches.size(), fetches);
    // Without a folderId there is nothing to look for: the relationship is settled as nil, and its
    // carrier counts as valid without a fetch.
    EXPECT_TRUE(loose->relationCarrierForKey("folder", false)->isValid());
    EXPECT_FALSE(loose->valueForKey(QString()));
}

TEST(FBObject, KeysReachAttributesRelationshipsAndRegisteredAccessorsOnly)
{
    LibraryModel m("TestDocument");
    ContextScope ctx(m.model);
    auto doc = core::cast<TestDocument>(fetched(
        *ctx, m.document, {{"docId", core::num(1)}, {"title", s("T")}, {"size", core::num(3)}}));
    ASSERT_TRUE(doc);

    // No attribute is called summary; the registered accessor joins title and size, so "T" and 3
    // give "T/3".
    EXPECT_TRUE(core::isEqual(doc->valueForKey("summary"), s("T/3")));
    ChangeCounter changes;
    doc->takeValueForKey(s("Tee"), "nickname");
    EXPECT_EQ(doc->nickname, QStringLiteral("Tee"));
    // The registered setter writes the member directly, outside the change protocol, so no
    // notification is expected.
    EXPECT_TRUE(changes.names.isEmpty());

    // Names of operations that are no accessors answer as unknown keys: nil, nothing done.
    for (const char *key : {"invalidate", "releaseEditingContext", "shouldDelete",
                            "validateForDelete", "setValid", "nothing"}) {
        // Were these names called as methods, invalidate would end the object's validity and
        // releaseEditingContext its tie to the context; the checks after the loop would show both.
        EXPECT_FALSE(doc->valueForKey(key)) << key;
        doc->takeValueForKey(s("x"), key);
    }
    EXPECT_TRUE(doc->isValid());
    EXPECT_EQ(doc->editingContext().get(), ctx.get());
    EXPECT_TRUE(changes.names.isEmpty());

    // The same through a qualifier, a sort ordering and a template.
    auto q = FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        "invalidate", core::Selector("isEqualTo:"), {});
    // The unknown key reads as nil, which equals the qualifier's nil value, so the object matches.
    EXPECT_TRUE(q->evaluateWithObject(doc));
    auto other = fetched(*ctx, m.document, {{"docId", core::num(2)}});
    auto sorted = sortedArrayUsingSortOrderings(
        core::Array::with({doc, other}),
        core::Array::with({FBSortOrdering::sortOrderingWithKey("invalidate", true)}));
    // Both objects give nil for the sort key; they must both come through the sort, with no call
    // made on them.
    EXPECT_EQ(sorted->count(), 2);
    // The unknown key fills in as an empty string, which leaves the separator at the start of the
    // result.
    EXPECT_EQ(stringAfterFillingPlaceHoldersFromObject("<KEY:invalidate>|<KEY:summary>", doc, 0),
              QStringLiteral("|T/3"));
    EXPECT_TRUE(doc->isValid());
    EXPECT_TRUE(other->isValid());
}

TEST(FBObject, TimeVersionedValuesAreAskedOnlyOfObjectsThatAnswerThem)
{
    LibraryModel m;
    // Must come before make, since the class is chosen when the object is created.
    m.folder->setClassName("HistoryObject");
    auto folder = core::cast<HistoryObject>(make(m.folder, {{"folderId", core::num(1)}}));
    ASSERT_TRUE(folder);
    // The key colour is neither an attribute nor a relationship of the folder, so it is passed on
    // together with a date.
    EXPECT_TRUE(core::isEqual(folder->valueForKey("colour"), s("then")));
    EXPECT_EQ(folder->asked, QStringList{"colour"});
    EXPECT_TRUE(dynamic_cast<core::Date *>(folder->lastDate.get()));
    // Attributes and relationships do not go there.
    EXPECT_FALSE(folder->valueForKey("name"));
    // The attribute name has no value here, yet a nil result is final and does not fall through to
    // the time-versioned lookup.
    EXPECT_EQ(folder->asked.size(), 1);

    folder->takeValueForKey(s("red"), "colour");
    folder->takeValueForKey({}, "colour");
    // Writing nil is recorded as an entry of its own, one without a value, so the end of a value
    // is kept in the history too.
    ASSERT_EQ(folder->recorded.size(), 2u);
    EXPECT_TRUE(core::isEqual(folder->recorded[0]->objectForKey("value"), s("red")));
    EXPECT_TRUE(core::isEqual(folder->recorded[0]->objectForKey("key"), s("colour")));
    EXPECT_TRUE(folder->recorded[0]->objectForKey("date"));
    EXPECT_FALSE(folder->recorded[1]->objectForKey("value"));
}

TEST(FBObject, SettingAToOneRelationshipCarriesTheForeignKey)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}});
    auto folder = make(m.folder, {{"folderId", core::num(8)}});

    ChangeCounter changes;
    doc->takeValueForKey(folder, "folder");
    EXPECT_EQ(doc->valueForKey("folder"), Id(folder));
    EXPECT_TRUE(core::isEqual(doc->valueForKey("folderId"), core::num(8)));
    // The foreign key is posted before the relationship, so an observer of folder already finds
    // the new folderId.
    EXPECT_EQ(changes.names, (QStringList{"folderId", "folder"}));
    // The destination joined the context.
    EXPECT_EQ(folder->editingContext().get(), ctx.get());
    EXPECT_TRUE(ctx->isInsertedObject(*folder));

    doc->takeValueForKey({}, "folder");
    EXPECT_FALSE(doc->valueForKey("folder"));
    EXPECT_FALSE(doc->valueForKey("folderId"));
    // Clearing posts the same pair again: 2 + 2 = 4.
    EXPECT_EQ(changes.names.size(), 4);

    // The carrier takes a value that is no stored object too, and the foreign key follows
    // it; only stored objects join the context.
    auto drafts = core::MutableDictionary::with(
        {{"folderId", core::num(9)}, {"name", s("Drafts")}, {"shelf.row", s("3")}});
    doc->takeValueForKey(drafts, "folder");
    EXPECT_EQ(doc->valueForKey("folder"), Id(drafts));
    EXPECT_TRUE(core::isEqual(doc->valueForKey("folderId"), core::num(9)));
    // A plain dictionary runs through the same steps as a stored object, so two more changes bring
    // the count to 6.
    EXPECT_EQ(changes.names.size(), 6);
    EXPECT_FALSE(ctx->isInsertedObject(*doc));
    // A path goes on with the intermediate value's own key reading and writing.
    EXPECT_TRUE(core::isEqual(doc->valueForKey("folder.name"), s("Drafts")));
    // After the first step the rest of the path is handed over whole: the dictionary is asked for
    // "shelf.row" as one key, dot included.
    EXPECT_TRUE(core::isEqual(doc->valueForKey("folder.shelf.row"), s("3")));
    doc->takeValueForKey(s("4"), "folder.shelf.row");
    EXPECT_TRUE(core::isEqual(drafts->objectForKey("shelf.row"), s("4")));
}

TEST(FBObject, ARowIsReadAgainOnceAfterInvalidation)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}, {"title", s("Old")}});
    EXPECT_TRUE(core::isEqual(doc->valueForKey("title"), s("Old")));
    // A fetched object starts valid, so reading it costs no row.
    EXPECT_EQ(ctx->rereads, 0);

    // A row the context cannot find leaves the values as they are, and is not asked again.
    doc->invalidate();
    EXPECT_TRUE(core::isEqual(doc->valueForKey("title"), s("Old")));
    // The failed read leaves the object in the validating state, and the next read of title adds
    // nothing to the count.
    EXPECT_TRUE(doc->isValidating());
    EXPECT_TRUE(core::isEqual(doc->valueForKey("title"), s("Old")));
    EXPECT_EQ(ctx->rereads, 1);

    // Ends the state left by the failed read, so that the second round starts from a valid object.
    doc->setValid();
    doc->invalidate();
    ctx->rows["Document"] = core::Dictionary::with(
        {{"docId", core::num(1)}, {"title", s("Fresh")}, {"kind", dbclient::FBNull::null()}});
    EXPECT_TRUE(core::isEqual(doc->valueForKey("title"), s("Fresh")));
    EXPECT_TRUE(core::isEqual(doc->valueForKey("docId"), core::num(1)));
    // One failed read in the first round and one successful in the second; title and docId share
    // the latter.
    EXPECT_EQ(ctx->rereads, 2);
    // The database's null is no value.
    EXPECT_FALSE(doc->valueDic()->objectForKey("kind"));
    EXPECT_EQ(ctx->rereads, 2);
}

TEST(FBObject, TheFirstChangeAfterATransactionWorksOnTheRowAsItStands)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto doc = FBObject::createObjectForEntity(m.document);
    // Values and attributes are matched by position, so 1 goes to docId, "Old" to title and 2 to
    // size.
    doc->setValuesForAttributes({core::num(1), s("Old"), core::num(2)},
                                {m.document->attributeNamed("docId"),
                                 m.document->attributeNamed("title"),
                                 m.document->attributeNamed("size")});
    // The object has to be known to the context, which is what reads the row again later.
    ctx->recordObject(doc);
    // From here on the values may be out of date, so the next change has to read the row before it
    // writes.
    doc->transactionDidEnd();
    ctx->rows["Document"] = core::Dictionary::with(
        {{"docId", core::num(1)}, {"title", s("Server")}, {"size", core::num(9)}});
    doc->takeValueForKey(s("New"), "title");
    EXPECT_EQ(ctx->rereads, 1);
    // The order shows here: the row is read first and "New" written over "Server". The other way
    // round the user's change would be lost.
    EXPECT_TRUE(core::isEqual(doc->valueForKey("title"), s("New")));
    // A property the user did not touch takes the row's value, so size goes from 2 to 9.
    EXPECT_TRUE(core::isEqual(doc->valueForKey("size"), core::num(9)));
    // Only the first change reads the row.
    doc->takeValueForKey(core::num(4), "size");
    EXPECT_EQ(ctx->rereads, 1);
}

TEST(FBObject, RelationshipsAreFetchedOnFirstUse)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto folder = fetched(*ctx, m.folder, {{"folderId", core::num(5)}});
    auto a = fetched(*ctx, m.document, {{"docId", core::num(1)}, {"folderId", core::num(5)}});
    auto b = fetched(*ctx, m.document, {{"docId", core::num(2)}, {"folderId", core::num(5)}});
    auto elsewhere =
        fetched(*ctx, m.document, {{"docId", core::num(3)}, {"folderId", core::num(6)}});
    // The third document has folderId 6 and is stored as well, so the fetch must really select:
    // two of three are expected.
    ctx->stored["Document"] = {a, b, elsewhere};

    auto first = core::cast<core::Array>(folder->valueForKey("documents"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count(), 2);
    ASSERT_EQ(ctx->fetches.size(), 1u);
    EXPECT_EQ(ctx->fetches[0]->entityName(), QStringLiteral("Document"));
    // The qualifier is built from the source's own key value, here 5, and the destination's
    // foreign key.
    EXPECT_EQ(ctx->fetches[0]->qualifier()->description(), QStringLiteral("folderId = 5"));
    // The destinations point back at the folder without a fetch of their own.
    auto back = a->relationCarrierForKey("folder", false);
    EXPECT_TRUE(back->isValid());
    EXPECT_EQ(back->value(), Id(folder));
    EXPECT_EQ(a->valueForKey("folder"), Id(folder));
    auto second = core::cast<core::Array>(folder->valueForKey("documents"));
    // Compared as sets, because the order of the members is not promised.
    EXPECT_TRUE(core::Set::withArray(first)->isEqual(core::Set::withArray(second).get()));
    EXPECT_EQ(ctx->fetches.size(), 1u);

    // Fetched anew, narrowed by an extra qualifier.
    auto narrowed = folder->valuesForDetailKeyAdditionalQualifier(
        "documents", FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                         "docId", core::Selector("isEqualTo:"), core::num(2)));
    ASSERT_EQ(narrowed->count(), 1);
    EXPECT_EQ(narrowed->objectAtIndex(0), Id(b));
    // An additional qualifier always costs a fetch, even though the relationship is loaded: of the
    // two members only docId 2 remains.
    EXPECT_EQ(ctx->fetches.size(), 2u);

    // Invalidation makes the next use fetch again.
    folder->invalidate();
    (void)folder->valueForKey("documents");
    // Invalidating the folder drops what was loaded for its relationships too, not just its
    // attribute values.
    EXPECT_EQ(ctx->fetches.size(), 3u);
}

TEST(FBObject, AMissingMandatoryDestinationIsMade)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto report = make(m.report, {{"reportId", core::num(7)}});
    // The report joins the context first; the missing destination is then made and inserted there
    // when stats is read.
    ASSERT_TRUE(ctx->insertObject(report));
    auto stats = core::cast<FBObject>(report->valueForKey("stats"));
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->entity(), m.stats);
    // It shares the source's key and belongs to the context.
    EXPECT_TRUE(core::isEqual(stats->primaryKey(), core::num(7)));
    EXPECT_TRUE(ctx->isInsertedObject(*stats));
    // The report and the stats made for it; a second stats object would raise the count to 3.
    EXPECT_EQ(ctx->insertedObjects()->count(), 2);
}

TEST(FBObject, ValueDictionariesAndKeys)
{
    LibraryModel m;
    auto version =
        make(m.version, {{"docId", core::num(4)}, {"version", core::num(2)}, {"comment", s("c")}});
    // The version entity has a key of two attributes, and the values come in the order docId,
    // version.
    auto keys = version->primaryKeys();
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->isEqual(core::Array::with({core::num(4), core::num(2)}).get()));
    // For a compound key the single form answers the first part, 4.
    EXPECT_TRUE(core::isEqual(version->primaryKey(), core::num(4)));
    version->takeValueForKey({}, "version");
    // One missing part makes the whole key nil; a partial key could be taken for a complete one.
    EXPECT_FALSE(version->primaryKeys());

    auto doc = make(m.document, {});
    doc->takeValuesFromDic(core::Dictionary::with({{"title", s("A")}, {"size", core::num(0)}}));
    doc->setPrimaryKey(core::num(3));
    auto all = doc->keyValueDic();
    // The key docId comes first although it was set last, so the order is not that of writing.
    EXPECT_EQ(all->allKeys()->componentsJoinedByString(","), QStringLiteral("docId,title,size"));
    auto some = doc->keyValueDicForKeys({"size", "kind"});
    // The key kind has no value and is left out, while size stays: zero is a value and not a
    // missing one.
    EXPECT_EQ(some->count(), 1);
    EXPECT_TRUE(core::isEqual(some->objectForKey("size"), core::num(0)));
}

// A stored handle is turned into the attribute's value class once, in place, without the
// change protocol; any other value is answered as stored.
TEST(FBObject, AStoredHandleBecomesAValueOfTheAttributesClass)
{
    LibraryModel m;
    for (const char *name : {"picture", "size"}) {
        // The existing size attribute gets the same value class as the new picture column, to show
        // that the class alone does not cause a conversion.
        auto a = name == QLatin1String("size") ? m.document->attributeNamed(name)
                                               : column(name, "BIT VARYING");
        a->setValueClassName("ObjectsTestPicture");
        a->setValueFactoryMethodName("initWithHandle:");
        // Only the new column lacks an entity; size belongs to the document already and must not
        // be added a second time.
        if (!a->entity())
            m.document->addAttribute(a);
    }
    const auto handle = dbclient::FBBlobHandle::withData(QByteArray("\x01\x02", 2));
    auto doc =
        make(m.document, {{"docId", core::num(1)}, {"picture", handle}, {"size", core::num(3)}});
    ChangeCounter changes;
    const auto picture = core::cast<StoredPicture>(doc->valueForKey("picture"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->source, Id(handle));
    // The picture has replaced the handle in the stored values, so the next read answers the same
    // object instead of making another.
    EXPECT_EQ(doc->valueDic()->objectForKey("picture"), Id(picture));
    EXPECT_EQ(doc->valueForKey("picture"), Id(picture));
    // The number 3 is no handle, so it is answered unchanged despite the value class.
    EXPECT_TRUE(core::isEqual(doc->valueForKey("size"), core::num(3)));
    // The conversion only changes the form of a value, so observers must not take it for an edit.
    EXPECT_TRUE(changes.names.isEmpty());
}
