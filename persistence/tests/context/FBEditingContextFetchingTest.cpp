#include <persistence/testing/ContextFixture.h>

#include <persistence/objects/FBRelationCarrier.h>
#include <persistence/qualifiers/FBSQLQualifier.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Value.h>

using namespace contexttest;

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new livetest::LiveEnvironment);

// The stored class the model names for novels.
class ContextNovel : public FBObject
{
    CORE_OBJECT(ContextNovel)
};

} // namespace

CORE_DEFINE_CLASS(ContextNovel, FBObject, "ContextNovel") {}

namespace {

// Tags 1 to `last` but the keys left out, labelled "t<key>".
std::string fillTags(int last, std::initializer_list<int> missing)
{
    QStringList rows;
    for (int k = 1; k <= last; ++k)
        if (std::find(missing.begin(), missing.end(), k) == missing.end())
            rows << QStringLiteral("(%1,'t%1')").arg(k);
    return runAsSystem(
        {QStringLiteral("INSERT INTO \"TAG\" (\"PK\",\"LABEL\") VALUES %1;").arg(rows.join(u','))});
}

// Shelf 1 with notes 1 and 2; book 1 "Plain", novels 2 "Dune" and 3 "Emma", all on shelf
// 1; book 1 tagged with tag 1.
std::string fillLibrary()
{
    return runAsSystem({
        "INSERT INTO \"SHELF\" (\"PK\",\"NAME\") VALUES (1,'Shelf');",
        "INSERT INTO \"NOTE\" (\"PK\",\"SHELF_PK\",\"TEXT\") VALUES (1,1,'first'),(2,1,'second');",
        "INSERT INTO \"BOOK\" (\"PK\",\"TITLE\",\"SHELF_PK\") VALUES "
        "(1,'Plain',1),(2,'Dune',1),(3,'Emma',1);",
        "INSERT INTO \"NOVEL\" (\"PK\",\"GENRE\") VALUES (2,'sf'),(3,'classic');",
        "INSERT INTO \"TAG\" (\"PK\",\"LABEL\") VALUES (1,'t1');",
        "INSERT INTO \"BOOK_TAG\" (\"PK\",\"BOOK_PK\",\"TAG_PK\") VALUES (1,1,1);",
    });
}

QStringList firstWords(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << line.section(u' ', 0, 0);
    return out;
}

core::Range windowRange(const Ref<core::Array> &windows, qsizetype i)
{
    auto window = core::cast<core::Dictionary>(windows->objectAtIndex(i));
    return core::cast<core::Value>(window->objectForKey("range"))->rangeValue();
}

} // namespace

// A look-up by key fetches a window of 2 x 75 + 1 keys around it in one SELECT and answers
// later look-ups inside the window from memory; windows that overlap are merged. A key
// inside a window that no registered object has is looked up in the database again, so a
// row another context made since is found. Dropped objects and an edited context go to
// the database as well.
TEST_F(LiveContext, LookUpsByKeyUseWindowsOfNeighbouringKeys)
{
    ASSERT_EQ(fillTags(700, {450}), "");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->fetchMargin(), 75u);
    StatementLog log;

    auto t500 = ctx->objectWithPrimaryKeyEntityName(core::num(500), "Tag");
    EXPECT_EQ(text(t500, "label"), "t500");
    const QStringList selects = log.starting({"SELECT"});
    ASSERT_EQ(selects.size(), 1) << selects.join(u'\n').toStdString();
    EXPECT_TRUE(selects[0].contains(R"(t0."PK" >= 425 AND t0."PK" <= 575)"))
        << selects[0].toStdString();
    EXPECT_EQ(ctx->registeredObjects()->count(), 150);
    auto answer = ctx->objectsWithFetchSpecification(query("Tag", equal("pk", core::num(500))));
    ASSERT_EQ(answer->count(), 1);
    EXPECT_EQ(answer->firstObject(), Id(t500));

    log.mark();
    EXPECT_EQ(text(ctx->objectWithPrimaryKeyEntityName(core::num(430), "Tag"), "label"), "t430");
    EXPECT_EQ(log.count("SELECT"), 0);

    auto t600 = ctx->objectWithPrimaryKeyEntityName(core::num(600), "Tag");
    EXPECT_EQ(text(t600, "label"), "t600");
    EXPECT_EQ(log.count("SELECT"), 1);
    ASSERT_EQ(ctx->fetchedObjectsEntries()->count(), 1);
    EXPECT_EQ(windowRange(ctx->fetchedObjectsEntries(), 0), core::Range(425, 250));

    // 450 has no row: the database is asked each time, and finds the row once another
    // session made it.
    log.mark();
    EXPECT_FALSE(ctx->objectWithPrimaryKeyEntityName(core::num(450), "Tag"));
    EXPECT_EQ(log.count("SELECT"), 1);
    ASSERT_EQ(runAsSystem({"INSERT INTO \"TAG\" (\"PK\",\"LABEL\") VALUES (450,'late');"}), "");
    EXPECT_EQ(text(ctx->objectWithPrimaryKeyEntityName(core::num(450), "Tag"), "label"), "late");

    // A window whose object was dropped is fetched again.
    auto t431 = ctx->objectWithPrimaryKeyEntityName(core::num(431), "Tag");
    ASSERT_TRUE(t431);
    ctx->unloadObject(*t431);
    log.mark();
    EXPECT_TRUE(ctx->objectWithPrimaryKeyEntityName(core::num(431), "Tag"));
    EXPECT_EQ(log.count("SELECT"), 1);

    // An edited context fetches every key and remembers no window.
    t500->takeValueForKey(core::str("changed"), "label");
    ASSERT_TRUE(ctx->isContextEdited());
    log.mark();
    const qsizetype windows = ctx->fetchedObjectsEntries()->count();
    EXPECT_TRUE(ctx->objectWithPrimaryKeyEntityName(core::num(700), "Tag"));
    ASSERT_EQ(log.count("SELECT"), 1);
    EXPECT_TRUE(log.starting({"SELECT"})[0].contains(R"(t0."PK" = 700)"));
    EXPECT_EQ(ctx->fetchedObjectsEntries()->count(), windows);

    // The margin follows the host name: a dotted name is a remote host.
    struct Offline : FBEditingContext
    {
        explicit Offline(const Ref<FBModel> &model) : FBEditingContext(model) {}
    };
    EXPECT_EQ(
        core::make<Offline>(Library(livetest::DatabaseName, "_SYSTEM", "db.example.org").model)
            ->fetchMargin(),
        50u);
    EXPECT_EQ(core::make<Offline>(Library(livetest::DatabaseName, "_SYSTEM", QString()).model)
                  ->fetchMargin(),
              75u);
}

// A fetch opens a transaction that ends with the run-loop pass in which it was made; two
// fetches of one pass share it. A context with changes keeps its transaction, and only
// the end of such a transaction invalidates what it holds.
TEST_F(LiveContext, FetchesRollBackAtTheEndOfTheEvent)
{
    ASSERT_EQ(fillLibrary(), "");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    Posts invalidations("FBInvalidatedAllObjectsInStoreNotification", ctx.ref().get());
    StatementLog log;

    auto shelf = only(*ctx, "Shelf", equal("name", core::str("Shelf")));
    ASSERT_TRUE(shelf);
    EXPECT_EQ(ctx->objectsWithFetchSpecification(query("Note"))->count(), 2);
    EXPECT_EQ(log.count("ROLLBACK"), 0);
    endOfEvent();
    EXPECT_EQ(firstWords(log.starting({"SET", "SELECT", "ROLLBACK"})),
              QStringList({"SET", "SELECT", "SELECT", "ROLLBACK"}));
    EXPECT_FALSE(ctx->databaseChannel()->hasTransaction());
    EXPECT_EQ(invalidations.count, 0);
    EXPECT_TRUE(shelf->isValid());

    // The next pass has a transaction of its own.
    log.mark();
    EXPECT_EQ(ctx->objectsWithFetchSpecification(query("Note"))->count(), 2);
    endOfEvent();
    EXPECT_EQ(log.starting({"SELECT", "ROLLBACK"}).size(), 2);
    EXPECT_EQ(log.count("ROLLBACK"), 1);

    // Changes keep the transaction open across passes, until it is rolled back explicitly.
    log.mark();
    EXPECT_EQ(ctx->objectsWithFetchSpecification(query("Note"))->count(), 2);
    shelf->takeValueForKey(core::str("Renamed"), "name");
    endOfEvent();
    EXPECT_EQ(log.count("ROLLBACK"), 0);
    EXPECT_TRUE(ctx->isContextEdited());
    ctx->rollback();
    EXPECT_EQ(log.count("ROLLBACK"), 1);
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_EQ(invalidations.count, 1);
    EXPECT_FALSE(shelf->isValid());
    EXPECT_EQ(text(shelf, "name"), "Shelf");
}

// A fetch of an entity answers the rows of its sub-entities once each, as objects of the
// class the sub-entity names. Reading a to-many relationship is one SELECT, and every
// destination then reaches its owner back without a statement. Unions and detail keys
// answer each object or value once.
TEST_F(LiveContext, SubEntitiesRelationshipsUnionsAndDetailKeys)
{
    ASSERT_EQ(fillLibrary(), "");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    StatementLog log;

    auto books = ctx->objectsWithFetchSpecification(query("Book"));
    ASSERT_EQ(books->count(), 3);
    QStringList seen;
    for (const Id &b : books->items())
        seen << text(core::cast<FBObject>(b), "title") + u' ' + b->className();
    seen.sort();
    EXPECT_EQ(seen, QStringList({"Dune ContextNovel", "Emma ContextNovel", "Plain FBObject"}));
    const QStringList selects = log.starting({"SELECT"});
    ASSERT_EQ(selects.size(), 2);
    EXPECT_TRUE(selects[0].contains(R"("NOVEL" as t0)")) << selects[0].toStdString();
    EXPECT_EQ(text(core::cast<FBObject>(ctx->objectWithPrimaryKeyEntityName(core::num(2), "Novel")),
                   "genre"),
              "sf");

    auto shelf = only(*ctx, "Shelf", equal("pk", core::num(1)));
    ASSERT_TRUE(shelf);
    log.mark();
    auto notes = core::cast<core::Array>(shelf->valueForKey("notes"));
    ASSERT_EQ(notes->count(), 2);
    EXPECT_EQ(log.count("SELECT"), 1);
    for (const Id &n : notes->items()) {
        auto note = core::cast<FBObject>(n);
        EXPECT_TRUE(note->relationCarrierForKey("shelf", false)->isValid());
        EXPECT_EQ(note->valueForKey("shelf"), Id(shelf));
    }
    EXPECT_EQ(log.count("SELECT"), 1);

    auto both = ctx->objectsWithFetchSpecification(
        FBUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(
            core::Array::with({query("Note", equal("pk", core::num(1))),
                               query("Note", equal("shelfKey", core::num(1)))})));
    EXPECT_EQ(both->count(), 2);
    auto shelves = ctx->objectsWithFetchSpecification(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderingsDetailKey(
            "Book", nullptr, {}, "shelfKey"));
    ASSERT_EQ(shelves->count(), 1);
    EXPECT_EQ(core::textOf(shelves->firstObject()), "1");
}

// An object with unsaved changes is answered by its current values where the query can be
// judged in memory, and keeps those values; where the query exists only in SQL (a raw
// condition, the join table of a flattened relationship) the server's answer stands.
TEST_F(LiveContext, ChangedObjectsAreJudgedByTheirCurrentValues)
{
    ASSERT_EQ(fillLibrary(), "");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    auto plain = only(*ctx, "Book", equal("pk", core::num(1)));
    auto first = only(*ctx, "Note", equal("pk", core::num(1)));
    ASSERT_TRUE(plain && first);
    plain->takeValueForKey(core::str("Changed"), "title");
    first->takeValueForKey(core::str("edited"), "text");

    EXPECT_EQ(ctx->objectsWithFetchSpecification(query("Book", equal("title", core::str("Plain"))))
                  ->count(),
              0);
    EXPECT_EQ(text(plain, "title"), "Changed");
    auto all = ctx->objectsWithFetchSpecification(query("Book"));
    EXPECT_EQ(all->count(), 3);
    EXPECT_TRUE(all->containsObject(plain));
    EXPECT_EQ(text(plain, "title"), "Changed");

    auto byCondition = ctx->objectsWithFetchSpecification(
        query("Note", FBSQLQualifier::qualifierWithSQL(R"(t0."TEXT" = 'first')")));
    ASSERT_EQ(byCondition->count(), 1);
    EXPECT_EQ(byCondition->firstObject(), Id(first));

    auto tag = only(*ctx, "Tag", equal("pk", core::num(1)));
    ASSERT_TRUE(tag);
    auto tagged = core::cast<core::Array>(tag->valueForKey("books"));
    ASSERT_TRUE(tagged);
    ASSERT_EQ(tagged->count(), 1);
    EXPECT_EQ(tagged->firstObject(), Id(plain));
}

// Rows of an entity with two keys are registered under the global ID the object itself
// answers, whatever order the SELECT lists the key columns in.
TEST_F(LiveContext, TwoKeyRowsAreRegisteredUnderTheirOwnGlobalID)
{
    ASSERT_EQ(runAsSystem({"INSERT INTO \"EDITION\" (\"BOOK_PK\",\"NUMBER\",\"TEXT\") VALUES "
                           "(1,2,'second of one'),(3,1,'first of three');"}),
              "");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    auto editions = ctx->objectsWithFetchSpecification(query("Edition"));
    ASSERT_EQ(editions->count(), 2);
    EXPECT_EQ(ctx->registeredObjects()->count(), 2);
    StatementLog log;
    for (const Id &e : editions->items()) {
        auto edition = core::cast<FBObject>(e);
        EXPECT_EQ(ctx->registeredObjects()->objectForKey(Id(edition->globalID())), e)
            << text(edition, "text").toStdString();
        EXPECT_EQ(ctx->objectForGlobalID(edition->globalID()), edition);
    }
    EXPECT_EQ(log.count("SELECT"), 0);
    ctx->objectsWithFetchSpecification(query("Edition"));
    EXPECT_EQ(ctx->registeredObjects()->count(), 2);

    // A fresh context finds the row of a global ID by both keys.
    Context other(library.model);
    auto found =
        other->objectForGlobalID(core::cast<FBObject>(editions->objectAtIndex(0))->globalID());
    ASSERT_TRUE(found);
    EXPECT_EQ(text(found, "text"), text(core::cast<FBObject>(editions->objectAtIndex(0)), "text"));
}

// A fetch that cannot set its transaction mode raises instead of answering nothing.
TEST_F(LiveContext, AFetchWithoutTransactionModeRaises)
{
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    ctx->fbdc()->close();
    EXPECT_EQ(raised([&] { (void)ctx->objectsWithFetchSpecification(query("Shelf")); }),
              "SQLException: No connection to the database");
}

// A SELECT the server refuses (a table the database lacks) raises "SQLException" with the
// server's messages for it alone: a message another owner collected in the error manager
// before the fetch, or collects while the refusal rolls back, stays out of the reason and
// stays collected. The transaction is gone.
TEST_F(LiveContext, ARefusedSelectRaisesWithItsOwnMessagesOnly)
{
    auto ghost = entity(library.model, "Ghost", "GHOST");
    attribute(ghost, "pk", "PK");
    attribute(ghost, "name", "NAME", "VARCHAR", 20);
    keyedBy(ghost, {"pk"});
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    ASSERT_EQ(ctx->objectsWithFetchSpecification(query("Shelf"))->count(), 0);
    ASSERT_TRUE(ctx->databaseChannel()->hasTransaction());

    const QString before = QStringLiteral("a message another owner collected before");
    const QString during = QStringLiteral("a message another owner collects on the rollback");
    FBErrorManager::clear();
    FBErrorManager::addMessage(before);
    int rollbacks = 0;
    core::NotificationCenter::defaultCenter()->addObserver(&rollbacks, FBTransactionDidRollback,
                                                           ctx->databaseChannel().get(),
                                                           [&](const Ref<core::Notification> &) {
                                                               ++rollbacks;
                                                               FBErrorManager::addMessage(during);
                                                           });
    const QString reason =
        raised([&] { (void)ctx->objectsWithFetchSpecification(query("Ghost")); });
    core::NotificationCenter::defaultCenter()->removeObserver(&rollbacks);
    const QString server = ctx->databaseChannel()->errorMetaData()->allErrorMessages();
    EXPECT_TRUE(server.contains(QStringLiteral("GHOST")) &&
                server.endsWith(QStringLiteral("SQLSTATE: 42P01")))
        << server.toStdString();
    EXPECT_EQ(reason, QStringLiteral("SQLException: ") + server);
    EXPECT_EQ(rollbacks, 1);
    EXPECT_EQ(FBErrorManager::errorMessage(), before + u'\n' + server + u'\n' + during);
    EXPECT_FALSE(ctx->databaseChannel()->hasTransaction());
    FBErrorManager::clear();
}
