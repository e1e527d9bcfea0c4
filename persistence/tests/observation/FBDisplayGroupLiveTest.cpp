// Display groups and data sources on the test program's own database.
#include "ObservationFixture.h"

#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/observation/FBDatabaseDataSource.h>
#include <persistence/observation/FBDetailDataSource.h>

using namespace observationtest;
using contexttest::Context;
using contexttest::equal;
using contexttest::LiveContext;
using contexttest::runAsSystem;
using contexttest::Shown;
using contexttest::StatementLog;

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new livetest::LiveEnvironment);

// A book that can tell the length of its title, a key that is no attribute.
class ObservedBook : public FBObject
{
    CORE_OBJECT(ObservedBook)
public:
    Ref<core::Number> titleLength()
    {
        return core::num(int(core::textOf(valueForKey("title")).size()));
    }
};

// Answers the veto question: always NO.
class Veto : public Recorder
{
public:
    Veto() { answer = false; }
};

// Shelves Fiction (Dune, Emma), Science (Cosmos, Atlas) and Empty; Zoo stands on none.
std::string fillLibrary()
{
    return runAsSystem({
        "INSERT INTO \"SHELF\" (\"PK\",\"NAME\") VALUES (1,'Fiction'),(2,'Science'),(3,'Empty');",
        "INSERT INTO \"BOOK\" (\"PK\",\"TITLE\",\"SHELF_PK\") VALUES (1,'Dune',1),(2,'Emma',1),"
        "(3,'Cosmos',2),(4,'Atlas',2),(5,'Zoo',NULL);",
    });
}

Ref<core::Array> byTitle(bool ascending = true)
{
    return core::Array::with({FBSortOrdering::sortOrderingWithKey("title", ascending)});
}

// Each live test: the library filled, a context on it, and a recorder for the groups.
class LiveGroup : public LiveContext
{
protected:
    void SetUp() override
    {
        LiveContext::SetUp();
        library.book->setClassName("ObservedBook");
        ASSERT_EQ(fillLibrary(), "");
        ctx = std::make_unique<Context>(library.model);
        ASSERT_TRUE(*ctx);
        // New keys come after the rows made by hand.
        context().fixPrimaryKeyCounterForEntity(library.shelf);
        context().fixPrimaryKeyCounterForEntity(library.book);
        context().commit();
    }
    void TearDown() override
    {
        FBObserverCenter::removeObserver(recorder.get());
        ctx.reset();
        endOfEvent();
    }
    Ref<FBDisplayGroup> group(const QString &entityName, const Ref<core::Array> &orderings = {})
    {
        auto g =
            FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(entityName, ctx->ref());
        g->setSortOrderings(orderings);
        FBObserverCenter::addObserverForObject(recorder, g);
        return g;
    }
    FBEditingContext &context() { return **ctx; }

    std::unique_ptr<Context> ctx;
    Ref<Recorder> recorder = core::make<Recorder>();
};

} // namespace

CORE_DEFINE_CLASS(ObservedBook, FBObject, "ObservedBook")
{
    c.method("titleLength", &ObservedBook::titleLength);
}

// The database sorts by attributes only: orderings by another key are left out of the
// SELECT and the group sorts in memory. The data source's qualifier goes to the database,
// the group's own filters in memory; a fetch specification replaces both qualifier and
// orderings.
TEST_F(LiveGroup, FetchesSortedAndFiltered)
{
    EXPECT_EQ(FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext("Nothing", ctx->ref()),
              nullptr);
    StatementLog log;
    auto books = group("Book", byTitle());
    books->fetch();
    EXPECT_EQ(textsOf(books->displayedObjects()),
              QStringList({"Atlas", "Cosmos", "Dune", "Emma", "Zoo"}));
    ASSERT_EQ(log.count("SELECT"), 2); // books and novels
    for (const QString &select : log.starting({"SELECT"}))
        EXPECT_TRUE(select.contains("ORDER BY")) << select.toStdString();

    log.mark();
    books->setSortOrderings(
        core::Array::with({FBSortOrdering::sortOrderingWithKey("titleLength", false),
                           FBSortOrdering::sortOrderingWithKey("title", true)}));
    books->dataSource()->setQualifier(equal("shelfKey", core::num(2)));
    EXPECT_TRUE(books->dataSource()->isQualifyingDatabaseDataSource());
    books->fetch();
    EXPECT_EQ(textsOf(books->displayedObjects()), QStringList({"Cosmos", "Atlas"}));
    ASSERT_EQ(log.count("SELECT"), 2);
    for (const QString &select : log.starting({"SELECT"}))
        EXPECT_FALSE(select.contains("ORDER BY")) << select.toStdString();

    books->dataSource()->setQualifier({});
    books->setQualifier(FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        "title", core::Selector("isLessThan:"), core::str("E")));
    books->fetch();
    EXPECT_EQ(textsOf(books->allObjects()),
              QStringList({"Cosmos", "Atlas", "Dune", "Emma", "Zoo"}));
    EXPECT_EQ(textsOf(books->displayedObjects()), QStringList({"Cosmos", "Atlas", "Dune"}));

    auto source = core::cast<FBDatabaseDataSource>(books->dataSource());
    source->setFetchSpecification(contexttest::query("Book", equal("pk", core::num(5))));
    source->setQualifier(equal("pk", core::num(1)));
    log.mark();
    EXPECT_EQ(textsOf(source->fetchObjectsWithSortOrderings(byTitle())), QStringList({"Zoo"}));
    for (const QString &select : log.starting({"SELECT"}))
        EXPECT_FALSE(select.contains("ORDER BY")) << select.toStdString();
}

// Inserting needs the context's insert permission (message 3 otherwise, nothing announced);
// a new object gets its key from the context and ends up selected. Deleting needs the
// delete permission (message 1 otherwise); deleting the single selected object clears the
// selection through the context's report, after which the first object is selected. In a
// read-only context a value set through the group is refused: NO.
TEST_F(LiveGroup, InsertsAndDeletesUnderPrivileges)
{
    Shown shown;
    auto shelves =
        group("Shelf", core::Array::with({FBSortOrdering::sortOrderingWithKey("name", true)}));
    shelves->fetch();
    ASSERT_EQ(textsOf(shelves->displayedObjects()), QStringList({"Empty", "Fiction", "Science"}));
    const Ref<FBObject> science = core::cast<FBObject>(shelves->displayedObjectAtIndex(2));
    EXPECT_TRUE(shelves->selectObjectWithGlobalID(science->globalID()));
    EXPECT_EQ(shelves->selectedObject(), science);
    recorder->heard.clear();

    context().setAccesslevel(0);
    EXPECT_FALSE(shelves->isInsertEnabled());
    shelves->insert();
    EXPECT_EQ(shown.texts, QStringList({"New objects may not be inserted here."}));
    EXPECT_EQ(recorder->heard, QStringList());
    ASSERT_TRUE(shelves->selectObjectAtIndex(1));
    EXPECT_FALSE(shelves->setSelectedObjectValueForKey(core::str("Novels"), "name"));
    EXPECT_EQ(nameOf(shelves->selectedObject()), "Fiction");

    context().setAccesslevel(1);
    EXPECT_FALSE(shelves->isDeleteEnabled());
    shown.texts.clear();
    recorder->heard.clear();
    shelves->deleteSelection();
    EXPECT_EQ(shown.texts, QStringList({"This object may not be deleted."}));
    EXPECT_EQ(recorder->heard, QStringList());
    // Asking alone says so too, and changes nothing.
    shown.texts.clear();
    EXPECT_FALSE(shelves->checkDeletePrivilege());
    EXPECT_EQ(shown.texts, QStringList({"This object may not be deleted."}));
    EXPECT_EQ(textsOf(shelves->selectedObjects()), QStringList({"Fiction"}));
    context().setAccesslevel(2);
    shown.texts.clear();
    EXPECT_TRUE(shelves->checkDeletePrivilege());
    EXPECT_EQ(shown.texts, QStringList());
    context().setAccesslevel(1);

    StatementLog log;
    shelves->insert();
    const Ref<FBObject> added = core::cast<FBObject>(shelves->selectedObject());
    ASSERT_TRUE(added);
    EXPECT_EQ(shelves->selectedIndex(), 0); // a missing name sorts first
    EXPECT_TRUE(context().isInsertedObject(*added));
    EXPECT_TRUE(added->primaryKey());
    EXPECT_TRUE(shelves->setSelectedObjectValueForKey(core::str("Poetry"), "name"));
    context().saveChanges();
    EXPECT_EQ(contexttest::column("SELECT \"NAME\" FROM \"SHELF\" ORDER BY \"PK\""),
              QStringList({"Fiction", "Science", "Empty", "Poetry"}));

    context().setAccesslevel(2);
    shelves->updateDisplayedObjects();
    ASSERT_TRUE(shelves->selectObjectAtIndex(0)); // Empty
    shelves->delete_();
    EXPECT_EQ(log.count("DELETE"), 1);
    EXPECT_EQ(textsOf(shelves->displayedObjects()), QStringList({"Fiction", "Poetry", "Science"}));
    EXPECT_EQ(textsOf(shelves->selectedObjects()), QStringList({"Fiction"}));
}

// A deletion in the context leaves every group that displays the object, also when an
// observer vetoes the new selection; the context's invalidation refetches a group that
// fetches on load and empties one over an unqualified data source that does not. A held
// object's change reaches the group's observers and the notification center from the group.
TEST_F(LiveGroup, FollowsDeletionsInvalidationAndObjectChanges)
{
    auto first = group("Book", byTitle());
    auto second = group("Book", byTitle());
    auto lazy = group("Book", byTitle());
    first->setObserveObjects(true);
    lazy->setFetchOnLoad(false);
    for (const auto &g : {first, second, lazy})
        g->fetch();
    ASSERT_TRUE(second->selectObjectAtIndex(4));
    auto veto = core::make<Veto>();
    Observing vetoing(veto, second);

    const Ref<FBObject> zoo = core::cast<FBObject>(second->selectedObject());
    recorder->heard.clear();
    ASSERT_TRUE(context().deleteObject(zoo));
    for (const auto &g : {first, second, lazy})
        EXPECT_EQ(textsOf(g->displayedObjects()), QStringList({"Atlas", "Cosmos", "Dune", "Emma"}));
    EXPECT_EQ(recorder->heard.count("will FBDisplayGroup 5"), 3);
    EXPECT_EQ(positionsOf(second->selectionIndexes()), QList<int>());

    Posts passedOn("FBObjectDidChangeNotification", first.get());
    Ref<core::Dictionary> info;
    core::NotificationCenter::defaultCenter()->addObserver(
        this, "FBObjectDidChangeNotification", first.get(),
        [&info](const Ref<core::Notification> &n) { info = n->userInfo(); });
    recorder->heard.clear();
    const Ref<FBObject> dune = core::cast<FBObject>(first->displayedObjectAtIndex(2));
    dune->takeValueForKey(core::str("Dune Messiah"), "title");
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    EXPECT_EQ(passedOn.count, 1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->objectForKey("object"), dune);
    EXPECT_EQ(core::textOf(info->objectForKey("propertyName")), "title");
    EXPECT_EQ(recorder->heard, QStringList({"will FBDisplayGroup 2", "did FBDisplayGroup 2"}));

    // The deletion and the change go with the transaction; Zoo is back.
    context().refetch();
    for (const auto &g : {first, second})
        EXPECT_EQ(textsOf(g->displayedObjects()),
                  QStringList({"Atlas", "Cosmos", "Dune", "Emma", "Zoo"}));
    EXPECT_EQ(lazy->numberOfDisplayedObjects(), 0);
}

// A group given a data source on another context leaves the old one: shutting that down
// does not take the new data source away. Shutting down its own context does.
TEST_F(LiveGroup, ANewDataSourceLeavesTheOldContext)
{
    auto shelves = group("Shelf");
    Context other(library.model);
    ASSERT_TRUE(other);
    shelves->setDataSource(
        FBDatabaseDataSource::initWithEditingContextEntityName(other.ref(), "Shelf"));
    EXPECT_EQ(context().editors()->count(), 0);
    EXPECT_EQ(other->editors()->count(), 1);
    context().shutdown();
    ASSERT_TRUE(shelves->dataSource());
    EXPECT_EQ(shelves->dataSource()->editingContext(), other.ref());
    shelves->fetch();
    EXPECT_EQ(shelves->numberOfDisplayedObjects(), 3);
    other->shutdown();
    EXPECT_EQ(shelves->dataSource(), nullptr);
    EXPECT_EQ(other->editors()->count(), 0);
    EXPECT_EQ(shelves->numberOfDisplayedObjects(), 3);
}

// A database data source made for another context: the group leaves its old context for
// that one and fetches with the data source's entity and qualifier. A group without a
// data source may delete anything.
TEST_F(LiveGroup, ADatabaseDataSourceIsMadeForAContext)
{
    auto shelves = group("Shelf");
    Context other(library.model);
    ASSERT_TRUE(other);
    shelves->createDatabaseDataSourceWithEditingContext(other.ref());
    const auto source = core::cast<FBDatabaseDataSource>(shelves->dataSource());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->editingContext(), other.ref());
    EXPECT_EQ(context().editors()->count(), 0);
    EXPECT_EQ(other->editors()->count(), 1);
    source->setFetchSpecification(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            "Shelf", nullptr,
            core::Array::with({FBSortOrdering::sortOrderingWithKey("name", false)})));
    shelves->fetch();
    EXPECT_EQ(textsOf(shelves->displayedObjects()), QStringList({"Science", "Fiction", "Empty"}));
    EXPECT_EQ(core::cast<FBObject>(shelves->displayedObjectAtIndex(0))->editingContext(),
              other.ref());

    shelves->releaseEditingContext();
    EXPECT_EQ(other->editors()->count(), 0);
    ASSERT_TRUE(shelves->selectObjectAtIndex(0));
    EXPECT_TRUE(shelves->checkDeletePrivilege());
}

// A detail group follows its parent's selection: any number of parent changes in one event
// make it fetch once, on the next pass; nothing selected empties it. Inserting links the
// new object to the master object; deleting only unlinks, keeping the selected position.
TEST_F(LiveGroup, MasterDetailFollowsTheMastersSelection)
{
    auto shelves =
        group("Shelf", core::Array::with({FBSortOrdering::sortOrderingWithKey("name", true)}));
    auto books = FBDisplayGroup::createDisplayGroupForParentDisplayGroupDetailKey(shelves, "books");
    ASSERT_TRUE(books);
    books->setSortOrderings(byTitle());
    auto refreshes = core::make<Refreshes>();
    Observing watching(refreshes, books);
    shelves->fetch(); // selects Empty
    endOfEvent();
    EXPECT_EQ(books->numberOfDisplayedObjects(), 0);

    StatementLog log;
    ASSERT_TRUE(shelves->selectObjectAtIndex(1)); // Fiction
    ASSERT_TRUE(shelves->selectObjectAtIndex(2)); // Science
    EXPECT_EQ(log.count("SELECT"), 0);
    refreshes->refreshes.clear();
    endOfEvent();
    EXPECT_EQ(textsOf(books->displayedObjects()), QStringList({"Atlas", "Cosmos"}));
    EXPECT_EQ(refreshes->refreshes.size(), 1);
    auto detail = core::cast<FBDetailDataSource>(books->dataSource());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->masterDataSource(), shelves->dataSource().get());
    EXPECT_EQ(core::Id(detail->masterObject()).get(), shelves->selectedObject().get());
    for (const QString &select : log.starting({"SELECT"}))
        EXPECT_TRUE(select.contains(R"("SHELF_PK" = 2)")) << select.toStdString();

    // Unlinking is an update of the shelf: allowed where deleting is not.
    context().setAccesslevel(1);
    EXPECT_TRUE(books->isDeleteEnabled());
    ASSERT_TRUE(books->selectObjectAtIndex(0));
    books->deleteSelection();
    EXPECT_EQ(textsOf(books->displayedObjects()), QStringList({"Cosmos"}));
    EXPECT_EQ(textsOf(books->selectedObjects()), QStringList({"Cosmos"}));
    books->insert();
    const Ref<FBObject> added = core::cast<FBObject>(books->selectedObject());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->valueForKey("shelf"), shelves->selectedObject());
    context().saveChanges();
    EXPECT_EQ(contexttest::column("SELECT \"SHELF_PK\" FROM \"BOOK\" ORDER BY \"PK\""),
              QStringList({"1", "1", "2", "NULL", "NULL", "2"}));

    ASSERT_TRUE(shelves->clearSelection());
    endOfEvent();
    EXPECT_EQ(books->numberOfDisplayedObjects(), 0);
    FBObserverCenter::removeObserverForObject(books.get(), shelves.get());
}

// Data sources: one detail data source per key; the auxiliary qualifier is the qualifier;
// without a master object nothing is fetched, made, inserted or deleted; a to-one key
// answers its one object or nil; a qualified detail of a master that lacks the joins'
// values answers no objects rather than every object the qualifier admits.
TEST_F(LiveGroup, DataSources)
{
    auto shelves = FBDatabaseDataSource::initWithEditingContextEntityName(ctx->ref(), "Shelf");
    EXPECT_EQ(FBDatabaseDataSource::initWithEditingContextEntityName(ctx->ref(), "Nothing"),
              nullptr);
    auto books = shelves->dataSourceQualifiedByKey("books");
    EXPECT_EQ(shelves->dataSourceQualifiedByKey("books"), books);
    EXPECT_EQ(books->entity(), library.book);
    books->setAuxiliaryQualifier(equal("title", core::str("Dune")));
    EXPECT_EQ(books->qualifier(), books->auxiliaryQualifier());

    EXPECT_EQ(books->fetchObjects(), nullptr);
    EXPECT_EQ(books->createObject(), nullptr);
    EXPECT_FALSE(books->insertObject(FBObject::createObjectForEntity(library.book)));
    EXPECT_FALSE(books->deleteObject(FBObject::createObjectForEntity(library.book)));

    const Ref<FBObject> fiction = contexttest::only(context(), "Shelf", equal("pk", core::num(1)));
    books->qualifyWithObject(fiction);
    EXPECT_EQ(textsOf(books->fetchObjects()), QStringList({"Dune"}));

    auto featured = shelves->dataSourceQualifiedByKey("featured");
    featured->qualifyWithObject(fiction);
    EXPECT_EQ(featured->fetchObjects(), nullptr);
    featured->setQualifier(equal("title", core::str("Dune")));
    EXPECT_EQ(textsOf(featured->fetchObjects()), QStringList());
    featured->setQualifier({});
    fiction->takeValueForKey(contexttest::only(context(), "Book", equal("pk", core::num(2))),
                             "featured");
    EXPECT_EQ(textsOf(featured->fetchObjects()), QStringList({"Emma"}));
}
