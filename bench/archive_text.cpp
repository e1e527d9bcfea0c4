// The same graph, a result of rows (each a dictionary of eight fields), written and read
// as a text archive and as a property list, at 250, 1,000 and 4,000 rows. The text
// archive is to write within 3 times and read within 2 times the property list's time,
// and its time per row is to stay flat (within 1.5 times) from 250 to 4,000 rows.
// "TextArchive" is the way every message goes (FBSerializer); "Archiver" the general
// writer and reader (FBArchiver, FBUnarchiver) that other objects take.
// After the runs, the two sides are timed interleaved, call for call, over many
// repetitions, and the ratios are printed for the minimum and the median of each.
#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBDeserializer.h>
#include <persistence/archive/FBSerializer.h>
#include <persistence/archive/FBUnarchiver.h>

#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

using namespace core;
using namespace keelstone;

namespace {

// Every value follows from the row index alone, so two calls with the same count build equal
// graphs and all the benchmarks work on the same data. Row 41, for example, gets kind "article"
// (41 % 3 is 2), 51 pages, "Author 1" (41 % 40), year 2001 (1990 + 41 % 30) and ratio 10.25.
// Kinds, authors and years repeat across rows, while id, title, tag and ratio differ in each.
Ref<Array> makeRows(int count)
{
    auto rows = MutableArray::with();
    for (int r = 0; r < count; ++r) {
        rows->addObject(Dictionary::with({
            {"id", num(r)},
            {"title", str(QStringLiteral("Section %1 of the report").arg(r))},
            {"kind", str(r % 3 ? "article" : "book")},
            {"pages", num(10 + r % 90)},
            {"author", str(QStringLiteral("Author %1").arg(r % 40))},
            {"year", num(1990 + r % 30)},
            {"tag", str(QStringLiteral("t%1").arg(r))},
            {"ratio", num(r * 0.25)},
        }));
    }
    return rows;
}

void TextArchiveWrite(benchmark::State &state)
{
    // The graph is built before the loop, so its cost stays out of the measured time.
    const Ref<Array> rows = makeRows(int(state.range(0)));
    for (auto _ : state) {
        QByteArray text = FBSerializer::serializePropertyList(rows);
        benchmark::DoNotOptimize(text.data());
    }
    // Counting rows rather than calls makes the reported rate rows per second, which can be
    // compared across the three sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TextArchiveRead(benchmark::State &state)
{
    // The input comes from the matching writer, once and untimed; the loop then reads the same
    // bytes again and again.
    const QByteArray text = FBSerializer::serializePropertyList(makeRows(int(state.range(0))));
    for (auto _ : state) {
        Id o = FBDeserializer::deserializePropertyListFromData(text);
        benchmark::DoNotOptimize(o.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ArchiverWrite(benchmark::State &state)
{
    const Ref<Array> rows = makeRows(int(state.range(0)));
    for (auto _ : state) {
        // Both steps are timed, first the graph into an archived property list, then that list
        // into bytes, because the other writers end in bytes too.
        QByteArray text = writePropertyList(FBArchiver::archivedPropertyList(rows));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ArchiverRead(benchmark::State &state)
{
    const QByteArray text =
        writePropertyList(FBArchiver::archivedPropertyList(makeRows(int(state.range(0)))));
    for (auto _ : state) {
        // The reverse of the write: the bytes are parsed into a property list, from which the
        // objects are then rebuilt, and both steps count.
        Id o = FBUnarchiver::unarchivedPropertyList(propertyListFromData(text));
        benchmark::DoNotOptimize(o.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PropertyListWrite(benchmark::State &state)
{
    const Ref<Array> rows = makeRows(int(state.range(0)));
    for (auto _ : state) {
        QByteArray text = writePropertyList(rows);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PropertyListRead(benchmark::State &state)
{
    const QByteArray text = writePropertyList(makeRows(int(state.range(0))));
    for (auto _ : state) {
        Id o = propertyListFromData(text);
        benchmark::DoNotOptimize(o.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// The macro starts with an arrow because it is pasted behind BENCHMARK(...), which yields a
// pointer to the registered benchmark. Each Arg becomes state.range(0), the row count, of a
// separate run.
#define ROWS ->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)
BENCHMARK(TextArchiveWrite) ROWS;
BENCHMARK(TextArchiveRead) ROWS;
BENCHMARK(ArchiverWrite) ROWS;
BENCHMARK(ArchiverRead) ROWS;
BENCHMARK(PropertyListWrite) ROWS;
BENCHMARK(PropertyListRead) ROWS;

namespace {

// The samples of one row count in microseconds, one entry per repetition in each vector.
struct Times
{
    std::vector<double> textWrite, listWrite, textRead, listRead;
};

// The clock is read again only after f has returned, so the time includes destroying what f made
// locally, such as the output bytes or the decoded graph. The steady clock does not jump when the
// system time is set.
template <class F> double microseconds(F &&f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

// The vector must not be empty, since the end iterator would be dereferenced.
double minimum(std::vector<double> v)
{
    return *std::min_element(v.begin(), v.end());
}

// Takes a copy because nth_element reorders its input. With an even count it yields the upper of
// the two middle values: for 100 samples, index 50, the 51st smallest. An empty vector is not
// allowed.
double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void printLine(const char *what, int rows, const char *statistic, double mine, double other,
               double target)
{
    const double ratio = mine / other;
    std::printf("%s, %d rows, %s: %.0f us against %.0f us: %.2f x (target: within %.1f x) %s\n",
                what, rows, statistic, mine, other, ratio, target,
                ratio <= target ? "met" : "MISSED");
}

// Each repetition writes and reads once on each side, one right after the other, so that
// both meet the same state of the machine.
void interleaved()
{
    const int sizes[] = {250, 1000, 4000};
    std::map<int, Times> all;
    for (const int rows : sizes) {
        const Ref<Array> graph = makeRows(rows);
        // Both texts are prepared untimed, so the reads below do not depend on the output of the
        // timed writes.
        const QByteArray text = FBSerializer::serializePropertyList(graph);
        const QByteArray list = writePropertyList(graph);
        Times &t = all[rows];
        // Gives 1600, 400 and 100 repetitions, so each size handles 400,000 rows per operation and
        // side. A size above 400,000 would give none and leave the vectors empty for minimum and
        // median.
        const int repetitions = 400000 / rows;
        for (int r = 0; r < repetitions; ++r) {
            t.textWrite.push_back(microseconds([&] {
                QByteArray out = FBSerializer::serializePropertyList(graph);
                benchmark::DoNotOptimize(out.data());
            }));
            t.listWrite.push_back(microseconds([&] {
                QByteArray out = writePropertyList(graph);
                benchmark::DoNotOptimize(out.data());
            }));
            t.textRead.push_back(microseconds([&] {
                Id o = FBDeserializer::deserializePropertyListFromData(text);
                benchmark::DoNotOptimize(o.get());
            }));
            t.listRead.push_back(microseconds([&] {
                Id o = propertyListFromData(list);
                benchmark::DoNotOptimize(o.get());
            }));
        }
    }
    for (const char *statistic : {"minimum", "median"}) {
        const auto stat = [&](const std::vector<double> &v) {
            return std::strcmp(statistic, "minimum") == 0 ? minimum(v) : median(v);
        };
        for (const int rows : sizes) {
            const Times &t = all[rows];
            printLine("text archive write against property list", rows, statistic,
                      stat(t.textWrite), stat(t.listWrite), 3);
            printLine("text archive read against property list", rows, statistic, stat(t.textRead),
                      stat(t.listRead), 2);
        }
        const double small = stat(all[250].textWrite) / 250;
        const double large = stat(all[4000].textWrite) / 4000;
        // Dividing the larger by the smaller keeps the figure at 1 or above, so a change in either
        // direction counts: 2.0 us against 1.25 us gives 1.6 and misses the target whichever size
        // is the slower.
        const double growth = std::max(small, large) / std::min(small, large);
        std::printf("text archive write per row, %s: %.2f us at 250 rows, %.2f us at 4,000: "
                    "%.2f x (target: within 1.5 x) %s\n",
                    statistic, small, large, growth, growth <= 1.5 ? "met" : "MISSED");
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever benchmarks the command line selected, so its ratios are printed even when a
    // filter leaves the registered ones out.
    interleaved();
    benchmark::Shutdown();
    return 0;
}
