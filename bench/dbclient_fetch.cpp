// 10,000 and 100,000 rows of 8 columns fetched and typed through FBDatabaseConnection,
// beside the same SELECT through bare libpq converting every value to the same types the
// same way (numbers by from_chars, dates at fixed positions). Each run also reports the
// peak resident memory of the process while it fetched (peak_MB) over what it held before
// (base_MB). Printed after the runs: the client's time per row against the bare side's
// (target: within 1.2 times), and the client's peak above its base at 100,000 rows against
// that at 10,000 (target: within 1.2 times: the rows come from the server in batches).
#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/TimeZone.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/client/FBNull.h>
#include <platform/dbclient/client/FBPasswordDigest.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include "BareItems.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

using namespace dbclient;

namespace {

constexpr int MaxRows = 100000;

qint64 threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QString select(int rows)
{
    return QStringLiteral("SELECT "
                          "t0.\"PK\",t0.\"NAME\",t0.\"NOTE\",t0.\"PRICE\",t0.\"RATIO\","
                          "t0.\"DAY\",t0.\"STAMP\",t0.\"COUNT\" "
                          "FROM \"ITEM\" as t0 WHERE t0.\"PK\" <= %1 ORDER BY t0.\"PK\" ASC;")
        .arg(rows);
}

// The process's resident memory in MB: now (VmRSS) or at its peak since the last reset
// (VmHWM).
double memoryMB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}

// Memory of one benchmark over all its runs: what the process held before its first run,
// and the peak since. Run one benchmark per process (--benchmark_filter) to compare peaks.
struct Memory
{
    double base = -1;
    double peak = 0;
};

Memory &memoryBefore(const char *side, const benchmark::State &state)
{
    static std::map<std::string, Memory> all;
    Memory &m = all[side + std::to_string(state.range(0))];
    if (m.base < 0) {
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts from here
        m.base = memoryMB("VmRSS:");
    }
    return m;
}

// What the runs found, by side and row count: nanoseconds per row and the peak above base.
struct Found
{
    double perRow = 0;
    double aboveBase = 0;
};

std::map<std::string, Found> &found()
{
    static std::map<std::string, Found> all;
    return all;
}

void reportMemory(benchmark::State &state, Memory &m, const char *side,
                  std::chrono::steady_clock::time_point start)
{
    m.peak = std::max(m.peak, memoryMB("VmHWM:"));
    state.counters["base_MB"] = m.base;
    state.counters["peak_MB"] = m.peak;
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    const double rows = double(state.iterations()) * double(state.range(0));
    found()[side + std::to_string(state.range(0))] = {rows > 0 ? spent.count() / rows : 0,
                                                      m.peak - m.base};
}

void printRatio(const char *what, double mine, double other)
{
    if (mine <= 0 || other <= 0)
        return;
    const double ratio = mine / other;
    std::printf("%s: %.2f x (target: within 1.2 x) %s\n", what, ratio,
                ratio <= 1.2 ? "met" : "MISSED");
}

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
        error = bench::fillItems(bare, MaxRows);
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

// The rows of the SELECT through the client, in batches of 1000 as Keelstone reads them.
qsizetype fetchThroughClient(FBDatabaseConnection &client, const QString &sql)
{
    core::Id batch;
    auto meta = client.executeDirectSQLPreFetchInto(sql, 1000, &batch);
    qsizetype rows = 0;
    while (batch) {
        auto built = client.buildRowsFrom(batch);
        rows += built->count();
        benchmark::DoNotOptimize(built);
        batch = client.fetchHandle(1000, meta->fetchHandle());
    }
    client.cancelFetch(meta->fetchHandle());
    client.rollback();
    return rows;
}

QByteArray bareSelect(int rows)
{
    return "SELECT "
           "t0.\"PK\",t0.\"NAME\",t0.\"NOTE\",t0.\"PRICE\",t0.\"RATIO\",t0.\"DAY\","
           "t0.\"STAMP\",t0.\"COUNT\" "
           "FROM \"ITEM\" AS t0 WHERE t0.\"PK\" <= " +
           QByteArray::number(rows) + " ORDER BY t0.\"PK\" ASC";
}

void BM_FetchThroughClient(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    const int wanted = int(state.range(0));
    const QString sql = select(wanted);
    Memory &memory = memoryBefore("client", state);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (fetchThroughClient(*f.client, sql) != wanted)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * wanted);
    reportMemory(state, memory, "client", start);
}

// The same SELECT and the same values, with no client layer in between.
void BM_FetchBareLibpq(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    const int wanted = int(state.range(0));
    const QByteArray sql = bareSelect(wanted);
    Memory &memory = memoryBefore("bare", state);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (bench::fetchItemRows(f.bare, sql.constData()) != wanted)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * wanted);
    reportMemory(state, memory, "bare", start);
}

// The client first: the bare side holds whole results, which the process keeps after.
BENCHMARK(BM_FetchThroughClient)
    ->Arg(10000)
    ->Arg(MaxRows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FetchBareLibpq)
    ->Arg(10000)
    ->Arg(MaxRows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

// The two sides in turns, so that a stretch of load on a shared machine falls on both: the
// best and the median of several turns, in wall time (the server's work included: what the
// caller waits for) and in the calling thread's processor time.
void compareInTurns(int rows, int turns)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty())
        return;
    const QString sql = select(rows);
    const QByteArray bare = bareSelect(rows);
    struct Times
    {
        std::vector<double> wall, cpu;
        void add(std::chrono::steady_clock::time_point start, qint64 cpuStart)
        {
            wall.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            cpu.push_back(double(threadNanoseconds() - cpuStart) / 1e6);
        }
    };
    Times client, libpq;
    for (int turn = 0; turn <= turns; ++turn) {
        auto start = std::chrono::steady_clock::now();
        qint64 cpuStart = threadNanoseconds();
        const qsizetype read = fetchThroughClient(*f.client, sql);
        if (turn > 0) // the first turn warms both sides
            client.add(start, cpuStart);
        start = std::chrono::steady_clock::now();
        cpuStart = threadNanoseconds();
        const int bareRead = bench::fetchItemRows(f.bare, bare.constData());
        if (turn > 0)
            libpq.add(start, cpuStart);
        if (read != rows || bareRead != rows) {
            std::printf("wrong row count: %lld and %d of %d\n", static_cast<long long>(read),
                        bareRead, rows);
            return;
        }
    }
    auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    std::printf("in turns, %d rows: client %.1f ms (median %.1f), bare libpq %.1f ms (median "
                "%.1f); processor time %.1f ms against %.1f\n",
                rows, best(client.wall), median(client.wall), best(libpq.wall), median(libpq.wall),
                best(client.cpu), best(libpq.cpu));
    const std::string what =
        "client against bare libpq in turns, " + std::to_string(rows) + " rows";
    printRatio((what + ", best").c_str(), best(client.wall), best(libpq.wall));
    printRatio((what + ", median").c_str(), median(client.wall), median(libpq.wall));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto &f = found();
    for (const char *rows : {"10000", "100000"})
        printRatio((std::string("client against bare libpq, ") + rows + " rows, per row").c_str(),
                   f["client" + std::string(rows)].perRow, f["bare" + std::string(rows)].perRow);
    compareInTurns(10000, 15);
    compareInTurns(MaxRows, 5);
    std::printf("client's peak above base: %.2f MB at 10,000 rows, %.2f MB at 100,000\n",
                f["client10000"].aboveBase, f["client100000"].aboveBase);
    printRatio("client's peak above base, 100,000 rows against 10,000", f["client100000"].aboveBase,
               f["client10000"].aboveBase);
    benchmark::Shutdown();
    return 0;
}
