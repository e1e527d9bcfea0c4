/*
 * Runs the operations that change both ends of a relationship, together with the change and delete
 * rules and the context bookkeeping they pass through. Each test builds a LibraryModel, opens a
 * context on it with ContextScope, and then creates rows with fetched, which belong to the
 * context, or with make, which start outside it. Rows that a relationship should find by fetching
 * are put into ctx->stored before the relationship is read. ChangeCounter records the posted
 * property names in order and ShownMessages the messages for the user, so a refusal can be checked
 * for leaving no trace. Tests that set rules on TestDocument need a RulesScope, since those lists
 * outlive the test.
 */
#include "ObjectsFixture.h"
#include "TestClasses.h"

#include <persistence/objects/FBRelationCarrier.h>

#include <platform/core/values/Set.h>

using namespace objectstest;

namespace {

// Answers an empty array when the key has no value or one that is not an array, so callers can
// count and search without a check for null.
Ref<core::Array> membersOf(const Ref<FBObject> &o, const char *key)
{
    auto a = core::cast<core::Array>(o->valueForKey(key));
    return a ? a : core::Array::with({});
}

// Reads through valueForKey, so asking about a relationship that is not loaded yet can itself
// cause a fetch.
bool holds(const Ref<FBObject> &o, const char *key, const Ref<FBObject> &member)
{
    return membersOf(o, key)->containsObject(member);
}

// Rules of TestDocument are process-wide; every test that sets them clears them at the end.
struct RulesScope
{
    // Runs in a destructor so that the lists are emptied even when a failed ASSERT leaves the test
    // early.
    ~RulesScope()
    {
        TestDocument::changeRules().clear();
        TestDocument::deleteRules().clear();
    }
};

} // namespace

TEST(FBObjectRelationships, AddingToAToManyRelationshipSetsTheInverseAndTheForeignKey)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto folder = fetched(*ctx, m.folder, {{"folderId", core::num(5)}});
    // Made outside the context; the add below has to bring it in as an inserted object.
    auto doc = make(m.document, {{"docId", core::num(11)}});

    ChangeCounter changes;
    EXPECT_TRUE(folder->addObjectToBothSidesOfRelationshipWithKey(doc, "documents"));
    EXPECT_TRUE(holds(folder, "documents", doc));
    EXPECT_EQ(doc->valueForKey("folder"), Id(folder));
    EXPECT_TRUE(core::isEqual(doc->valueForKey("folderId"), core::num(5)));
    EXPECT_TRUE(ctx->isInsertedObject(*doc));
    // The order is part of the check: the foreign key is posted first, then the to-one side on the
    // document, and the folder's to-many key last.
    EXPECT_EQ(changes.names, (QStringList{"folderId", "folder", "documents"}));

    // A second add is refused and posts nothing.
    EXPECT_FALSE(folder->addObjectToBothSidesOfRelationshipWithKey(doc, "documents"));
    EXPECT_EQ(changes.names.size(), 3);
    EXPECT_FALSE(folder->addObjectToBothSidesOfRelationshipWithKey(doc, "nothing"));

    // Adding to a to-one relationship leaves the destination's to-many side alone.
    auto other = fetched(*ctx, m.folder, {{"folderId", core::num(6)}});
    EXPECT_TRUE(doc->addObjectToBothSidesOfRelationshipWithKey(other, "folder"));
    EXPECT_TRUE(core::isEqual(doc->valueForKey("folderId"), core::num(6)));
    // Looks at the carrier instead of calling valueForKey, because reading the value would fetch
    // the relationship and make it valid.
    auto untouched = other->relationCarrierForKey("documents", false);
    EXPECT_FALSE(untouched->isValid());
    EXPECT_FALSE(untouched->containsObject(doc));
    // Adding nil to a to-one relationship clears it; to a to-many one it is refused.
    EXPECT_TRUE(doc->addObjectToBothSidesOfRelationshipWithKey({}, "folder"));
    EXPECT_FALSE(doc->valueForKey("folder"));
    EXPECT_FALSE(doc->valueForKey("folderId"));
    // The refusal comes back as false, whereas nil for the to-one key above answered true.
    EXPECT_FALSE(folder->addObjectToBothSidesOfRelationshipWithKey({}, "documents"));
}

TEST(FBObjectRelationships, ARelationshipWithoutInverseGetsTheGeneratedOne)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto folder = fetched(*ctx, m.folder, {{"folderId", core::num(5)}});
    auto file = make(m.file, {{"fileId", core::num(1)}});
    EXPECT_TRUE(folder->addObjectToBothSidesOfRelationshipWithKey(file, "files"));
    // The name is put together from the source entity and the relationship: Folder and files give
    // backTo_Folder_files. ASSERT is used because the reads below depend on this relationship.
    ASSERT_TRUE(m.file->relationshipNamed("backTo_Folder_files"));
    EXPECT_EQ(file->valueForKey("backTo_Folder_files"), Id(folder));
    EXPECT_TRUE(core::isEqual(file->valueForKey("folderId"), core::num(5)));
}

TEST(FBObjectRelationships, RemovingAnOwnedDestinationDeletesItUnlessPrevented)
{
    Keelstone::initialize_Keelstone();
    LibraryModel m;
    ContextScope ctx(m.model);
    auto folder = fetched(*ctx, m.folder, {{"folderId", core::num(5)}});
    auto kept = fetched(*ctx, m.note, {{"noteId", core::num(1)}, {"folderId", core::num(5)}});
    auto gone = fetched(*ctx, m.note, {{"noteId", core::num(2)}, {"folderId", core::num(5)}});
    // Both notes carry folderId 5, so fetching the folder's notes finds them as members.
    ctx->stored["Note"] = {kept, gone};

    // The folder owns its notes, so taking one out also deletes it; no separate delete call is
    // made.
    EXPECT_TRUE(folder->removeObjectFromBothSidesOfRelationshipWithKey(gone, "notes"));
    EXPECT_FALSE(holds(folder, "notes", gone));
    EXPECT_TRUE(ctx->deletedObjects()->containsObject(gone));

    EXPECT_TRUE(
        folder->removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(kept, "notes", true));
    EXPECT_FALSE(holds(folder, "notes", kept));
    EXPECT_FALSE(ctx->deletedObjects()->containsObject(kept));
    // The kept note lives on, so its own side must be cleared as well: folder becomes nil and
    // folderId goes from 5 to nil.
    EXPECT_FALSE(kept->valueForKey("folder"));
    EXPECT_FALSE(kept->valueForKey("folderId"));
}

TEST(FBObjectRelationships, ARefusedDeletionLeavesTheRelationshipAsItWas)
{
    ShownMessages shown;
    LibraryModel m;
    ContextScope ctx(m.model);
    auto folder = fetched(*ctx, m.folder, {{"folderId", core::num(5)}});
    auto note = fetched(*ctx, m.note, {{"noteId", core::num(1)}, {"folderId", core::num(5)}});
    ctx->stored["Note"] = {note};
    // At this level the context refuses deletions, so the removal of an owned note has to fail as
    // a whole.
    ctx->setAccesslevel(1);
    ChangeCounter changes;
    EXPECT_FALSE(folder->removeObjectFromBothSidesOfRelationshipWithKey(note, "notes"));
    EXPECT_EQ(shown.lines(), QStringList{"This object may not be deleted."});
    EXPECT_TRUE(holds(folder, "notes", note));
    // No change was posted, so the refusal has to come before any unlinking; otherwise the note
    // could lose its folder and still exist.
    EXPECT_TRUE(changes.names.isEmpty());
}

TEST(FBObjectRelationships, BothSidesOperationsAnswerWhatTheirDeletionAnswered)
{
    ShownMessages shown;
    LibraryModel m;
    // The class name is read when an object is created, so it must be set before the note is
    // fetched.
    m.note->setClassName("FickleNote");
    ContextScope ctx(m.model);
    auto folder = fetched(*ctx, m.folder, {{"folderId", core::num(5)}});
    auto note = fetched(*ctx, m.note, {{"noteId", core::num(1)}, {"folderId", core::num(5)}});
    ctx->stored["Note"] = {note};
    // The check lets the deletion pass; the deletion itself then fails.
    EXPECT_FALSE(folder->removeObjectFromBothSidesOfRelationshipWithKey(note, "notes"));
    EXPECT_FALSE(ctx->deletedObjects()->containsObject(note));
    // The failure is reported once, even though it passes through both the deletion and the
    // removal that asked for it.
    EXPECT_EQ(shown.lines().size(), 1);
}

TEST(FBObjectRelationships, RemovingANonMemberFromAToManyRelationshipChangesNothing)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto mine = fetched(*ctx, m.folder, {{"folderId", core::num(5)}});
    auto theirs = fetched(*ctx, m.folder, {{"folderId", core::num(6)}});
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}, {"folderId", core::num(6)}});
    auto note = fetched(*ctx, m.note, {{"noteId", core::num(1)}, {"folderId", core::num(6)}});
    ctx->stored["Document"] = {doc};
    ctx->stored["Note"] = {note};
    // The folders are stored too, so that folderId 6 on the document and the note can be resolved
    // to theirs.
    ctx->stored["Folder"] = {mine, theirs};

    ChangeCounter changes;
    // The documents of mine are those with folderId 5, and doc has 6, so it is no member and its
    // link to theirs must survive.
    EXPECT_FALSE(mine->removeObjectFromBothSidesOfRelationshipWithKey(doc, "documents"));
    EXPECT_EQ(doc->valueForKey("folder"), Id(theirs));
    EXPECT_TRUE(core::isEqual(doc->valueForKey("folderId"), core::num(6)));
    // An owned destination of another owner is not deleted either.
    EXPECT_FALSE(mine->removeObjectFromBothSidesOfRelationshipWithKey(note, "notes"));
    EXPECT_FALSE(ctx->hasDeletedObjects());
    EXPECT_TRUE(holds(theirs, "notes", note));
    EXPECT_TRUE(changes.names.isEmpty());

    // From a to-one relationship the value goes, whatever object is named.
    EXPECT_TRUE(doc->removeObjectFromBothSidesOfRelationshipWithKey(mine, "folder"));
    EXPECT_FALSE(doc->valueForKey("folder"));
    // Nil is never a member of a to-many relationship, so removing it is refused like any other
    // non-member.
    EXPECT_FALSE(mine->removeObjectFromBothSidesOfRelationshipWithKey({}, "documents"));
}

TEST(FBObjectRelationships, SettingTheMembersOfARelationship)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto folder = fetched(*ctx, m.folder, {{"folderId", core::num(5)}});
    auto a = make(m.note, {{"noteId", core::num(1)}});
    auto b = make(m.note, {{"noteId", core::num(2)}});
    auto c = make(m.note, {{"noteId", core::num(3)}});
    ASSERT_TRUE(
        folder->addObjectsToBothSidesOfRelationshipWithKey(core::Array::with({a, b, c}), "notes"));

    Ref<core::Array> removed;
    // The same three notes in another order drop nobody: members are compared by identity and not
    // by position. The out parameter still receives an array, an empty one, and not null.
    EXPECT_TRUE(folder->setObjectsForRelationshipWithKeyRemovedObjects(core::Array::with({c, a, b}),
                                                                       "notes", &removed));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->count(), 0);

    // The three-argument form unlinks what it drops and hands it back, alive.
    EXPECT_TRUE(folder->setObjectsForRelationshipWithKeyRemovedObjects(core::Array::with({a, c}),
                                                                       "notes", &removed));
    ASSERT_EQ(removed->count(), 1);
    // Going from a, b, c to a, c leaves exactly b as the dropped note.
    EXPECT_EQ(removed->objectAtIndex(0), Id(b));
    EXPECT_FALSE(b->valueForKey("folder"));
    // Still inserted means that b was only unlinked and will not be treated as deleted, although
    // notes are owned.
    EXPECT_TRUE(ctx->isInsertedObject(*b));
    EXPECT_EQ(membersOf(folder, "notes")->count(), 2);

    // The two-argument form removes as removal does: owned notes are deleted.
    EXPECT_TRUE(folder->setObjectsForRelationshipWithKey(core::Array::with({a}), "notes"));
    // The note c was new in this context, so its deletion shows as leaving the inserted objects.
    EXPECT_FALSE(ctx->isInsertedObject(*c));
    EXPECT_EQ(membersOf(folder, "notes")->count(), 1);
}

TEST(FBObjectRelationships, SettingMembersAnswersWhatTheUnlinkingAnswered)
{
    ShownMessages shown;
    RulesScope rules;
    // The argument is the class name for the document entity; without it the documents would not
    // consult the rules of TestDocument.
    LibraryModel m("TestDocument");
    ContextScope ctx(m.model);
    auto folder = fetched(*ctx, m.folder, {{"folderId", core::num(5)}});
    auto stays = make(m.document, {{"docId", core::num(1)}});
    auto pinned = make(m.document, {{"docId", core::num(2)}});
    ASSERT_TRUE(folder->addObjectsToBothSidesOfRelationshipWithKey(
        core::Array::with({stays, pinned}), "documents"));
    // From now on no document may leave its folder.
    TestDocument::changeRules().push_back(
        FBChangePropertyRule::ruleWithPropertyNameIsNotSetIsSetChangeAllowed("folder", {}, {},
                                                                             false));
    Ref<core::Array> removed;
    // One failed unlinking makes the whole call answer false.
    EXPECT_FALSE(folder->setObjectsForRelationshipWithKeyRemovedObjects(core::Array::with({stays}),
                                                                        "documents", &removed));
    ASSERT_TRUE(removed);
    // The array names what was meant to go, not what went: pinned is listed here and yet keeps its
    // folder.
    EXPECT_EQ(removed->count(), 1);
    EXPECT_EQ(pinned->valueForKey("folder"), Id(folder));
    EXPECT_EQ(shown.lines(), QStringList{"folder cannot be changed."});
}

TEST(FBObjectRelationships, ChangeRules)
{
    ShownMessages shown;
    RulesScope rules;
    LibraryModel m("TestDocument");
    ContextScope ctx(m.model);
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}, {"size", core::num(0)}});
    // Two rules cover kind from opposite sides: one refuses while size is not set, the other while
    // it is set. Zero meets neither condition, so it is the value of size that lets kind change.
    TestDocument::changeRules() = {
        FBChangePropertyRule::ruleWithPropertyNameIsNotSetIsSetChangeAllowed("title", {}, {},
                                                                             false),
        FBChangePropertyRule::ruleWithPropertyNameIsNotSetIsSetChangeAllowed("kind", {"size"}, {},
                                                                             false),
        FBChangePropertyRule::ruleWithPropertyNamesIsNotSetIsSetChangeAllowed({"kind", "weight"},
                                                                              {}, {"size"}, false),
    };
    // A null size stands for a missing key, and a null message means that nothing may be shown.
    struct Case
    {
        const char *what;
        Id size;
        const char *key;
        bool changes;
        const char *message;
    };
    const Case cases[] = {
        {"no conditions refuse always", core::num(0), "title", false, "title cannot be changed."},
        {"zero is set for the not-set list and not set for the set list", core::num(0), "kind",
         true, nullptr},
        {"missing is not set", {}, "kind", false, "kind cannot be changed while size is not set."},
        {"above zero is set", core::num(3), "kind", false,
         "kind cannot be changed while size is set."},
        {"rules about other properties do not decide", {}, "price", true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shown.lines().clear();
        // Preparing the row through valueDic goes round the rules and posts nothing, so only the
        // takeValueForKey below is measured.
        doc->valueDic()->removeObjectForKey(QStringLiteral("size"));
        if (c.size)
            doc->valueDic()->setObjectForKey(c.size, QStringLiteral("size"));
        // The second row leaves "v" under kind. If it stayed, the later kind rows would find a
        // value although their change was refused.
        doc->valueDic()->removeObjectForKey(QString::fromUtf8(c.key));
        ChangeCounter changes;
        doc->takeValueForKey(s("v"), c.key);
        EXPECT_EQ(bool(doc->valueForKey(c.key)), c.changes);
        EXPECT_EQ(changes.names.size(), c.changes ? 1 : 0);
        EXPECT_EQ(shown.lines(), c.message ? QStringList{c.message} : QStringList{});
    }
    // A read-only context refuses every change, silently; a deleting one allows all.
    shown.lines().clear();
    // The price still holds "v" from the last row of the table, which is what the refused write
    // must leave in place.
    ctx->setAccesslevel(0);
    doc->takeValueForKey(s("x"), "price");
    EXPECT_TRUE(core::isEqual(doc->valueForKey("price"), s("v")));
    EXPECT_TRUE(shown.lines().isEmpty());
    ctx->setDeleting(true);
    // The first rule refuses title without conditions and the access level is still 0, so only the
    // deleting state can let this through.
    doc->takeValueForKey(s("t"), "title");
    EXPECT_TRUE(core::isEqual(doc->valueForKey("title"), s("t")));
    ctx->setDeleting(false);
}

TEST(FBObjectRelationships, DeleteRulesAndValidation)
{
    Keelstone::initialize_Keelstone();
    RulesScope rules;
    LibraryModel m("TestDocument");
    ContextScope ctx(m.model);
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}});
    // A refusal is answered as an exception object and not thrown; nil means that the deletion may
    // go ahead, as it does without rules.
    EXPECT_FALSE(doc->validateForDelete());

    // The first rule refuses while title is set, the second allows while kind is not set. With
    // neither value present only the second applies.
    TestDocument::deleteRules() = {
        FBDeleteObjectRule::ruleWithIsNotSetIsSetDeleteAllowed({}, {"title"}, false),
        FBDeleteObjectRule::ruleWithIsNotSetIsSetDeleteAllowed({"kind"}, {}, true),
    };
    EXPECT_FALSE(doc->validateForDelete()); // the allowing rule decides: kind is not set
    doc->takeValueForKey(s("T"), "title");
    // Now both conditions hold, since kind is still not set, and the refusing rule wins over the
    // allowing one.
    auto refusal = doc->validateForDelete();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->name(), core::InternalInconsistencyException);
    EXPECT_EQ(refusal->reason(),
              doc->description() + QStringLiteral(" cannot be deleted while title is set."));
    // The context must give the same text as the object, so the user reads the same reason
    // whichever of the two is asked.
    EXPECT_EQ(ctx->messageForDeletingObject(doc), refusal->reason());

    // A context that may not delete refuses with message 1, rules or not.
    TestDocument::deleteRules().clear();
    ctx->setAccesslevel(1);
    refusal = doc->validateForDelete();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason(), QStringLiteral("This object may not be deleted."));
}

TEST(FBObjectRelationships, RowRolesAndUpgradesGoThroughTheContext)
{
    LibraryModel m;
    auto article = core::make<FBEntity>();
    article->setName("Article");
    m.document->addSubEntity(article);
    // The parent link is set by hand next to the sub-entity entry, before the context is opened on
    // the model.
    article->setParentEntity(m.document.get());
    ContextScope ctx(m.model);
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}});

    int storeChanges = 0;
    // The address of the local counter serves as the observer's identity, and the block writes to
    // that counter, so the observer has to be removed before the test returns.
    core::NotificationCenter::defaultCenter()->addObserver(
        &storeChanges, "ModelryChangedInStoreNotification", ctx.get(),
        [&storeChanges](const Ref<core::Notification> &) { ++storeChanges; });
    doc->setRLPPrivileges(7);
    // The fixture notes the privileges with the entity name, which shows that the call reached the
    // context.
    EXPECT_EQ(ctx->privileges, QStringList{"7 Document"});
    EXPECT_TRUE(ctx->isContextEdited());
    doc->setRLPOwner("anna");
    doc->setRLPGroup("editors");
    // Privileges, owner and group each announce one store change: 1 + 1 + 1 = 3.
    EXPECT_EQ(storeChanges, 3);

    doc->become("Nothing");
    // An entity name the model does not know is ignored without a notification, which is why the
    // count below is 4 and not 5.
    EXPECT_EQ(ctx->upgradedObjects()->count(), 0);
    doc->become("Article");
    // Upgrades are kept by global ID, with the name of the new entity as the value.
    EXPECT_TRUE(
        core::isEqual(ctx->upgradedObjects()->objectForKey(Id(doc->globalID())), s("Article")));
    EXPECT_EQ(storeChanges, 4);
    core::NotificationCenter::defaultCenter()->removeObserver(&storeChanges);
}

TEST(FBObjectRelationships, TheInverseOfAFlattenedRelationshipIsMatchedExactly)
{
    LibraryModel m;
    // Category.featured leads back to Document too, but is no inverse of the flattened path.
    EXPECT_EQ(m.categories->inverseRelationship(), m.categoryDocuments);
    EXPECT_EQ(m.categoryDocuments->inverseRelationship(), m.categories);

    ContextScope ctx(m.model);
    auto doc = fetched(*ctx, m.document, {{"docId", core::num(1)}});
    auto category = fetched(*ctx, m.category, {{"categoryId", core::num(9)}});
    EXPECT_TRUE(doc->addObjectToBothSidesOfRelationshipWithKey(category, "categories"));
    EXPECT_FALSE(category->valueForKey("featured"));
    EXPECT_FALSE(category->valueForKey("featuredDocId"));
    // Flattened changes are nested: global ID, then relationship name, then an "add" and a
    // "remove" set of destinations.
    auto byName = core::cast<core::Dictionary>(
        ctx->flattenedModifications()->objectForKey(Id(doc->globalID())));
    ASSERT_TRUE(byName);
    auto sets = core::cast<core::Dictionary>(byName->objectForKey("categories"));
    auto added = core::cast<core::Set>(sets->objectForKey("add"));
    EXPECT_TRUE(added && added->containsObject(category));

    EXPECT_TRUE(doc->removeObjectFromBothSidesOfRelationshipWithKey(category, "categories"));
    // The set fetched before the removal is checked again, so it has to be emptied in place. The
    // category then moves to "remove" and never stands in both sets.
    EXPECT_EQ(added->count(), 0);
    auto removed = core::cast<core::Set>(sets->objectForKey("remove"));
    EXPECT_TRUE(removed && removed->containsObject(category));
    EXPECT_FALSE(category->valueForKey("featured"));
}
