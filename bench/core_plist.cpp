// Reading and writing the same nested data as an OpenStep property list and as JSON
// through QJsonDocument. The property-list reader is to stay at least half as fast as
// the JSON reader.
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace core;

namespace {

// A few thousand entries: entities with attributes and relationships, as a model
// folder holds them, with some texts that need quoting or escapes.
Ref<Dictionary> makeData()
{
    // Gives 60 entities with 25 attributes and 5 relationships each, so 1500 attribute and 300
    // relationship dictionaries. Every leaf is a string, even the width, so both formats carry the
    // same kinds of value.
    auto entities = MutableArray::with();
    for (int e = 0; e < 60; ++e) {
        auto attributes = MutableArray::with();
        for (int a = 0; a < 25; ++a) {
            attributes->addObject(Dictionary::with({
                {"name", str(QStringLiteral("attribute%1").arg(a))},
                {"columnName", str(QStringLiteral("COLUMN_%1").arg(a))},
                {"valueClassName", str("NSString")},
                {"externalType", str(a % 3 ? "VARCHAR" : "INTEGER")},
                {"width", str(QString::number(10 + a))},
                {"allowsNull", str(a % 2 ? "Y" : "N")},
                {"comment", str(QString::fromUtf8("Größe \"%1\" in mm").arg(a))},
            }));
        }
        auto relationships = MutableArray::with();
        for (int r = 0; r < 5; ++r) {
            // The destination wraps round at 60, so it always names an entity that exists: entity
            // 58 with r = 3 points to Entity1.
            relationships->addObject(Dictionary::with({
                {"name", str(QStringLiteral("toEntity%1").arg(r))},
                {"destination", str(QStringLiteral("Entity%1").arg((e + r) % 60))},
                {"isToMany", str(r % 2 ? "Y" : "N")},
                {"joins",
                 Array::with({Dictionary::with({{"sourceAttribute", str("attribute0")},
                                                {"destinationAttribute", str("attribute1")}})})},
            }));
        }
        entities->addObject(Dictionary::with({
            {"name", str(QStringLiteral("Entity%1").arg(e))},
            {"className", str("FBGenericRecord")},
            {"externalName", str(QStringLiteral("T_ENTITY_%1").arg(e))},
            {"primaryKeyAttributes", Array::with({str("attribute0")})},
            {"attributes", attributes},
            {"relationships", relationships},
        }));
    }
    return Dictionary::with(
        {{"name", str("Library")}, {"adaptorName", str("FrontBase")}, {"entities", entities}});
}

// Converts depth first: dictionaries become objects, arrays become arrays, and whatever is neither
// becomes its text. A number would therefore turn into a JSON string; makeData holds none.
QJsonValue toJson(const Id &o)
{
    if (auto d = cast<Dictionary>(o)) {
        QJsonObject obj;
        for (const auto &e : *d)
            obj.insert(textOf(e.key), toJson(e.value));
        return obj;
    }
    if (auto a = cast<Array>(o)) {
        QJsonArray arr;
        for (const Id &item : *a)
            arr.append(toJson(item));
        return arr;
    }
    return textOf(o);
}

// Written on the first call and kept until the process ends, so the returned reference stays
// valid. The readers fetch it before their loops, which keeps the writing out of their times.
const QByteArray &plistText()
{
    static const QByteArray text = writePropertyList(makeData(), PlistLayout::Indented);
    return text;
}

// Built from the same data as plistText. The root is a dictionary, which toObject relies on: for
// another kind of value it would return an empty object.
const QByteArray &jsonText()
{
    static const QByteArray text =
        QJsonDocument(toJson(makeData()).toObject()).toJson(QJsonDocument::Indented);
    return text;
}

void PlistRead(benchmark::State &state)
{
    const QByteArray &text = plistText();
    for (auto _ : state) {
        Id o = propertyListFromData(text);
        benchmark::DoNotOptimize(o.get());
    }
    // The rate counts bytes of this format's own text. The JSON text of the same data can differ
    // in length, so the time per iteration is the fairer figure for comparing the two readers.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

// Differs from PlistRead only in asking for mutable containers, so the gap between the two is the
// cost of that option.
void PlistReadMutable(benchmark::State &state)
{
    const QByteArray &text = plistText();
    for (auto _ : state) {
        Id o = propertyListFromData(text, PlistMutability::MutableContainers);
        benchmark::DoNotOptimize(o.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void JsonRead(benchmark::State &state)
{
    const QByteArray &text = jsonText();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void PlistWrite(benchmark::State &state)
{
    Ref<Dictionary> data = makeData();
    for (auto _ : state) {
        QByteArray text = writePropertyList(data, PlistLayout::Indented);
        benchmark::DoNotOptimize(text.data());
    }
}

void JsonWrite(benchmark::State &state)
{
    // The conversion to JSON values is done once before the loop; only turning the finished
    // document into text is timed, as PlistWrite times only the writing of finished data.
    QJsonDocument doc(toJson(makeData()).toObject());
    for (auto _ : state) {
        QByteArray text = doc.toJson(QJsonDocument::Indented);
        benchmark::DoNotOptimize(text.data());
    }
}

} // namespace

BENCHMARK(PlistRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlistReadMutable)->Unit(benchmark::kMicrosecond);
BENCHMARK(JsonRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlistWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(JsonWrite)->Unit(benchmark::kMicrosecond);

// Supplies a main that just runs the benchmarks. No ratio is printed, so the limit for the reader
// has to be checked by comparing the times of PlistRead and JsonRead.
BENCHMARK_MAIN();
