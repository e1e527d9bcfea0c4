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
        auto loc = h->locateDatabase(QStringLiteral("Bench"), {});
        QByteArray host = loc->host.toUtf8();
        QByteArray port = QByteArray::number(loc->port);
        QByteArray pw = FBPasswordDigest::emptyToken(QStringLiteral("_SYSTEM")).toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char *values[] = {host.constData(), port.constData(), "fbdata",
                                "_SYSTEM",        pw.constData(),   nullptr};
        bare = PQconnectdbParams(keys, values, 0);
        PQclear(PQexec(bare, "SET search_path TO \"_SYSTEM\"; SET DateStyle = ISO, YMD"));
        PGresult *r = PQexec(bare, "INSERT INTO \"ITEM\" SELECT i, 'name ' || i, repeat('note ', "
                                   "8) || i, i * 1.25, i / 7.0, "
                                   "DATE '2024-01-01' + i % 365, TIMESTAMP '2024-01-01 08:00:00' + "
                                   "i * INTERVAL '1 minute', i % 97 "
                                   "FROM generate_series(1, 10000) AS i");
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            error = QString::fromUtf8(PQerrorMessage(bare));
        PQclear(r);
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

// Decimals and dates as the client makes them: exact decimals, calendar dates in the
// default zone.
core::Id exactValue(int column, const char *v, int len, const core::Ref<core::TimeZone> &zone)
{
    if (column == 3)
        return core::DecimalNumber::decimalNumberWithString(QString::fromLatin1(v, len));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    std::sscanf(v, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
    return core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(y, mo, d, h, mi, sec,
                                                                            zone);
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
    for (auto _ : state) {
        const core::Ref<core::TimeZone> zone = core::TimeZone::defaultTimeZone();
        PGresult *r = PQexec(f.bare, sql.constData());
        const int n = PQntuples(r);
        // Rows are built and dropped a thousand at a time, as the client's callers do.
        std::vector<core::Id> rows;
        rows.reserve(1000);
        for (int i = 0; i < n; ++i) {
            if (rows.size() == 1000) {
                benchmark::DoNotOptimize(rows);
                rows.clear();
            }
            std::vector<core::Id> values;
            values.reserve(8);
            for (int c = 0; c < 8; ++c) {
                if (PQgetisnull(r, i, c)) {
                    values.push_back(FBNull::null());
                    continue;
                }
                const char *v = PQgetvalue(r, i, c);
                const int len = PQgetlength(r, i, c);
                switch (c) {
                case 0:
                case 7:
                    values.push_back(core::Number::withInt(int(std::strtol(v, nullptr, 10))));
                    break;
                case 4:
                    values.push_back(core::Number::withDouble(std::strtod(v, nullptr)));
                    break;
                case 1:
                case 2:
                    values.push_back(core::str(QString::fromUtf8(v, len)));
                    break;
                default:
                    values.push_back(exactValue(c, v, len, zone));
                }
            }
            rows.push_back(core::Array::with(std::move(values)));
        }
        benchmark::DoNotOptimize(rows);
        PQclear(r);
    }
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
