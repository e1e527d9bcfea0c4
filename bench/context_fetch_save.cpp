// An editing context against the same work through bare libpq, on one database:
//   fetch: 10,000 rows of 8 columns into stored objects, beside the same SELECT converting
//          every value to the same types (target: within 3 times the bare side);
//   save:  1,000 new objects in one transaction, one key drawn per object, beside the same
//          key statements and INSERTs (target: within 2 times the bare side).
// The ratios are printed after the runs.
#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>
#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/TimeZone.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBNull.h>
#include <platform/dbclient/client/FBPasswordDigest.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include "BareItems.h"
#include "Ratios.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace keelstone;

namespace {

// Names the database in three places that must agree: its creation, the model's connection
// settings and the bare libpq connection.
const QString Database = QStringLiteral("Bench");
constexpr int SaveObjects = 1000;

// Describes the ITEM table once for the context side; the fixture also creates the table from it.
// The bare SELECT and INSERT below spell out the same table and columns by hand, so a column
// changed here has to be changed there too, or the two sides no longer do the same work.
core::Ref<FBModel> itemModel()
{
    auto model = core::make<FBModel>();
    auto item = core::make<FBEntity>();
    item->setName(QStringLiteral("Item"));
    item->setExternalName(QStringLiteral("ITEM"));
    // Width is given only for the VARCHAR columns, precision and scale only for the NUMERIC one;
    // the others pass 0.
    const struct
    {
        const char *name, *column, *type;
        unsigned width, precision;
        int scale;
    } columns[] = {{"pk", "PK", "INTEGER", 0, 0, 0},
                   {"name", "NAME", "VARCHAR", 40, 0, 0},
                   {"note", "NOTE", "VARCHAR", 200, 0, 0},
                   {"price", "PRICE", "NUMERIC", 0, 12, 2},
                   {"ratio", "RATIO", "DOUBLE PRECISION", 0, 0, 0},
                   {"day", "DAY", "DATE", 0, 0, 0},
                   {"stamp", "STAMP", "TIMESTAMP", 0, 0, 0},
                   {"count", "COUNT", "INTEGER", 0, 0, 0}};
    for (const auto &c : columns) {
        auto a = core::make<FBAttribute>();
        a->setName(QString::fromLatin1(c.name));
        a->setColumnName(QString::fromLatin1(c.column));
        a->setExternalType(QString::fromLatin1(c.type));
        a->setWidth(c.width);
        a->setPrecision(c.precision);
        a->setScale(c.scale);
        item->addAttribute(a);
    }
    // Has to follow the loop, because the attribute is looked up by name in the entity it was
    // added to.
    item->attributeNamed(QStringLiteral("pk"))->setAllowsNull(false);
    item->setPrimaryKeyAttributes(core::Array::with({item->attributeNamed(QStringLiteral("pk"))}));
    model->addEntity(item);
    model->setHostDatabasePortUsernamePasswordDatabasePassword(
        QStringLiteral("localhost"), Database, {}, QStringLiteral("_SYSTEM"), {}, {});
    return model;
}

// The database, model, context and bare connection that all the benchmarks share. An empty error
// means that setup succeeded; each benchmark checks it before touching the context or the
// connection, which may still be null after a failure.
struct Fixture
{
    std::unique_ptr<dbclient::testing::TestLauncher> launcher;
    core::Ref<FBModel> model = itemModel();
    core::Ref<FBEditingContext> context;
    PGconn *bare = nullptr;
    QString error;

    Fixture()
    {
        launcher = std::make_unique<dbclient::testing::TestLauncher>();
        auto h = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
        // The order of the tests matters: the handler is used only once it is known not to be
        // null.
        if (!launcher->ok() || !h ||
            !h->startDatabaseNamedWithOptions(Database, QStringLiteral("-create"))) {
            error = QStringLiteral("no database: ") + dbclient::FBExecHandler::errorMessage();
            return;
        }
        // The table and its key counter as the model declares them.
        auto channel =
            FBDatabaseChannel::initWithConnectionDictionary(model->connectionDictionary());
        const auto item = model->entityNamed(QStringLiteral("Item"));
        if (!channel) {
            error = QStringLiteral("no channel");
            return;
        }
        for (const auto &s : FBSQLExpression::createTableStatementsForEntity(item))
            if (!channel->executeSQL(s->statement()))
                error = channel->errorMetaData()->allErrorMessages();
        // The bare connection is a session of its own and sees the new table only after this
        // commit, so it has to come before the rows are filled in.
        channel->commit();
        if (!error.isEmpty())
            return;

        bare = bench::connectBare(*h, Database);
        error = bench::fillItems(bare);
        // Runs after the fill, which goes through the bare connection and not through the context.
        // The saves draw their keys from this counter, and removeSaved takes every key above 10000
        // for a saved row.
        channel->executeSQL(FBSQLExpression::fixStatementForPrimaryKeyCounter(item)->statement());
        channel->commit();
        context = FBEditingContext::createEditingContextForModel(model);
        if (!context)
            error = QStringLiteral("no context");
    }

    ~Fixture()
    {
        // The context is shut down and released while the database is still up. The launcher is a
        // member, so it is destroyed only after this body has finished, when the bare connection
        // is closed as well.
        if (context)
            context->shutdown();
        context = nullptr;
        if (bare)
            PQfinish(bare);
    }

    // Removes the rows a save added.
    void removeSaved() { PQclear(PQexec(bare, "DELETE FROM \"ITEM\" WHERE \"PK\" > 10000")); }
};

// The fixture is built on the first call, so the database starts only when a benchmark actually
// runs. Later calls get the same object, including an error left by a failed setup.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_FetchIntoObjects(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    // No qualifier and no sort orderings, so the fetch takes the whole table in no set order, like
    // the bare SELECT without WHERE or ORDER BY.
    const auto fetchSpec =
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            QStringLiteral("Item"), {}, {});
    for (auto _ : state) {
        core::Ref<core::Array> objects = f.context->objectsWithFetchSpecification(fetchSpec);
        if (objects->count() != bench::ItemRows)
            state.SkipWithError("wrong object count");
        benchmark::DoNotOptimize(objects);
        // The cleanup is not part of the fetch and stays untimed. The array is let go first
        // because it holds references to the fetched objects, which the collection below is meant
        // to drop.
        state.PauseTiming();
        // The next round makes its objects anew.
        objects = nullptr;
        f.context->rollback();
        f.context->collectGarbageAndInvalidate(false);
        // Proves that the cleanup worked. Objects left registered would let the next round start
        // from a different state, and its time would no longer stand for making 10,000 objects.
        if (f.context->registeredObjects()->count() != 0)
            state.SkipWithError("objects left in the registry");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * bench::ItemRows);
}

// The same SELECT and the same values, with nothing in between.
void BM_FetchBareLibpq(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    const QByteArray sql = "SELECT t0.\"PK\",t0.\"NAME\",t0.\"NOTE\",t0.\"PRICE\",t0.\"RATIO\","
                           "t0.\"DAY\",t0.\"STAMP\",t0.\"COUNT\" FROM \"ITEM\" as t0";
    for (auto _ : state)
        if (bench::fetchItemRows(f.bare, sql.constData()) != bench::ItemRows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * bench::ItemRows);
}

// Times the whole path of a save: creating the objects, setting seven values on each, inserting
// them into the context and saving. The key is the one column not set here. The values equal those
// in the INSERTs of BM_SaveBareLibpq and must stay so for the ratio to mean anything.
void BM_SaveThroughContext(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    const auto item = f.model->entityNamed(QStringLiteral("Item"));
    const auto zone = core::TimeZone::defaultTimeZone();
    for (auto _ : state) {
        // Holds a reference to each new object until the save is done; it is cleared in the
        // untimed part, before the collection, so that these references do not keep the objects
        // alive.
        std::vector<core::Ref<FBObject>> made;
        made.reserve(SaveObjects);
        for (int i = 0; i < SaveObjects; ++i) {
            auto object = FBObject::createObjectForEntity(item);
            object->takeValueForKey(core::str(QStringLiteral("saved %1").arg(i)),
                                    QStringLiteral("name"));
            object->takeValueForKey(core::str(QStringLiteral("a note")), QStringLiteral("note"));
            object->takeValueForKey(
                core::DecimalNumber::decimalNumberWithString(QStringLiteral("12.50")),
                QStringLiteral("price"));
            object->takeValueForKey(core::Number::withDouble(0.5), QStringLiteral("ratio"));
            object->takeValueForKey(
                core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(2024, 3, 1, 0, 0,
                                                                                 0, zone),
                QStringLiteral("day"));
            object->takeValueForKey(
                core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(2024, 3, 1, 8, 30,
                                                                                 0, zone),
                QStringLiteral("stamp"));
            object->takeValueForKey(core::Number::withInt(i), QStringLiteral("count"));
            if (!f.context->insertObject(object))
                state.SkipWithError("not inserted");
            made.push_back(object);
        }
        f.context->saveChanges();
        state.PauseTiming();
        made.clear();
        f.context->collectGarbageAndInvalidate(false);
        // Deleting the new rows brings the table back to its filled state, so each round inserts
        // into a table of the same size.
        f.removeSaved();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SaveObjects);
}

// One key from the same counter per object, then the same INSERTs, in one transaction.
void BM_SaveBareLibpq(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        // Without an explicit transaction each PQexec would commit on its own, and a round would
        // pay for 2000 commits (1000 keys and 1000 INSERTs) instead of one.
        PQclear(PQexec(f.bare, "BEGIN ISOLATION LEVEL READ COMMITTED"));
        std::vector<int> keys;
        keys.reserve(SaveObjects);
        for (int i = 0; i < SaveObjects; ++i) {
            PGresult *r = PQexec(f.bare, "SELECT \"_FB\".next_unique('\"ITEM\"'::regclass)");
            // The value points into the result's own memory, so it has to be converted before
            // PQclear frees it.
            keys.push_back(bench::numberOf<int>(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0)));
            PQclear(r);
        }
        for (int i = 0; i < SaveObjects; ++i) {
            // For i = 7 and a drawn key of 10008 the values begin 10008,'saved 7','a note',12.50
            // and end in the count 7. Only numbers made here are joined into the text, so nothing
            // needs quoting.
            const std::string sql =
                "INSERT INTO \"ITEM\" (\"PK\",\"NAME\",\"NOTE\",\"PRICE\",\"RATIO\",\"DAY\","
                "\"STAMP\",\"COUNT\") VALUES (" +
                std::to_string(keys[size_t(i)]) + ",'saved " + std::to_string(i) +
                "','a note',12.50,0.5,DATE '2024-03-01',TIMESTAMP '2024-03-01 08:30:00'," +
                std::to_string(i) + ")";
            PGresult *r = PQexec(f.bare, sql.c_str());
            // SkipWithError does not leave the loop, so the result is still cleared below. After
            // one failed INSERT the server rejects the rest of the transaction, and the COMMIT
            // ends it as a rollback.
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                state.SkipWithError(PQerrorMessage(f.bare));
            PQclear(r);
        }
        PQclear(PQexec(f.bare, "COMMIT"));
        state.PauseTiming();
        // Comes after the COMMIT, so the DELETE is a transaction of its own and outside the
        // measured time.
        f.removeSaved();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SaveObjects);
}

// Real time is used because much of the work is done by the server process; the processor time of
// this process would leave out the waiting.
BENCHMARK(BM_FetchBareLibpq)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchIntoObjects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveBareLibpq)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveThroughContext)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The benchmarks are picked by name as text, the measured side first and the bare side second.
    // Renaming a function above means changing its name here too, which the compiler will not
    // point out.
    bench::printRatio(reporter, "fetch into objects", "BM_FetchIntoObjects", "BM_FetchBareLibpq",
                      3);
    bench::printRatio(reporter, "save", "BM_SaveThroughContext", "BM_SaveBareLibpq", 2);
    benchmark::Shutdown();
    return 0;
}
