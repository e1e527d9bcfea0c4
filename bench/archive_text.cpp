// The same graph, a result of rows (each a dictionary of eight fields), written and read
// as a text archive and as a property list, at 250, 1,000 and 4,000 rows. The text
// archive is to write within 3 times and read within 2 times the property list's time,
// and its time per row is to stay flat (within 1.5 times) from 250 to 4,000 rows.
// "TextArchive" is the way every message goes (FBSerializer); "Archiver" the general
// writer and reader (FBArchiver, FBUnarchiver) that other objects take.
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

using namespace core;
using namespace keelstone;

namespace {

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
    const Ref<Array> rows = makeRows(int(state.range(0)));
    for (auto _ : state) {
        QByteArray text = FBSerializer::serializePropertyList(rows);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TextArchiveRead(benchmark::State &state)
{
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

#define ROWS ->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)
BENCHMARK(TextArchiveWrite) ROWS;
BENCHMARK(TextArchiveRead) ROWS;
BENCHMARK(ArchiverWrite) ROWS;
BENCHMARK(ArchiverRead) ROWS;
BENCHMARK(PropertyListWrite) ROWS;
BENCHMARK(PropertyListRead) ROWS;

BENCHMARK_MAIN();
