// 10,000 rows of 8 columns fetched and typed through FBDatabaseConnection, beside the same
// SELECT through bare libpq converting every value to the same types. The client layer
// should cost at most 1.5 times the bare side.
#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/TimeZone.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/FBDatabaseConnection.h>
#include <platform/dbclient/FBErrorMetaData.h>
#include <platform/dbclient/FBExecHandler.h>
#include <platform/dbclient/FBMetaData.h>
#include <platform/dbclient/FBNull.h>
#include <platform/dbclient/FBPasswordDigest.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include "BareItems.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <memory>

using namespace dbclient;

namespace {

const QString Select = QStringLiteral("SELECT "
                                      "t0.\"PK\",t0.\"NAME\",t0.\"NOTE\",t0.\"PRICE\",t0.\"RATIO\","
                                      "t0.\"DAY\",t0.\"STAMP\",t0.\"COUNT\" "
                                      "FROM \"ITEM\" as t0 ORDER BY t0.\"PK\" ASC;");

struct Fixture
{
    std::unique_ptr<testing::TestLauncher> launcher;
    core::Ref<FBDatabaseConnection> client;
    PGconn *bare = nullptr;
    QString error;

    Fixture()
    {
        launcher = std::make_unique<testing::TestLauncher>();
        auto h = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
        if (!launcher->ok() || !h ||
            !h->startDatabaseNamedWithOptions(QStringLiteral("Bench"), QStringLiteral("-create"))) {
            error = QStringLiteral("no database: ") + FBExecHandler::errorMessage();
            return;
        }
        client = FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
            QStringLiteral("Bench"), QStringLiteral("localhost"), {});
        client->createSessionSessionUserPasswordSystemUser(
            QStringLiteral("bench"), QStringLiteral("_SYSTEM"), {}, QStringLiteral("bench"));
        auto m = client->executeDirectSQL(
            QStringLiteral("CREATE TABLE \"ITEM\" (\"PK\" INTEGER NOT NULL,\"NAME\" VARCHAR(40) "
                           ",\"NOTE\" VARCHAR(200) ,\"PRICE\" NUMERIC(12,2) ,"
                           "\"RATIO\" DOUBLE PRECISION ,\"DAY\" DATE ,\"STAMP\" TIMESTAMP "
                           ",\"COUNT\" INTEGER );COMMIT;"));
        if (m->errorsFound()) {
            error = client->errorMetaData()->allErrorMessages();
            return;
        }
        bare = bench::connectBare(*h, QStringLiteral("Bench"));
        error = bench::fillItems(bare);
    }

    ~Fixture()
    {
        if (bare)
            PQfinish(bare);
        if (client)
            client->close();
        client = nullptr;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_FetchThroughClient(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        core::Id batch;
        auto meta = f.client->executeDirectSQLPreFetchInto(Select, 1000, &batch);
        qsizetype rows = 0;
        while (batch) {
            auto built = f.client->buildRowsFrom(batch);
            rows += built->count();
            benchmark::DoNotOptimize(built);
            batch = f.client->fetchHandle(1000, meta->fetchHandle());
        }
        f.client->cancelFetch(meta->fetchHandle());
        f.client->rollback();
        if (rows != 10000)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

// The same SELECT and the same values, with no client layer in between.
void BM_FetchBareLibpq(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    const QByteArray sql = "SELECT "
                           "t0.\"PK\",t0.\"NAME\",t0.\"NOTE\",t0.\"PRICE\",t0.\"RATIO\",t0.\"DAY\","
                           "t0.\"STAMP\",t0.\"COUNT\" "
                           "FROM \"ITEM\" AS t0 ORDER BY t0.\"PK\" ASC";
    for (auto _ : state)
        if (bench::fetchItemRows(f.bare, sql.constData()) != bench::ItemRows)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * 10000);
}

BENCHMARK(BM_FetchBareLibpq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchThroughClient)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
