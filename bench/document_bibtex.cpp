// The BibTeX text of 50,000 bibliography entries (the 13 entry types in turn, with accents
// and LaTeX's special characters in their values), made in memory without a database, beside
// the same text written by plain concatenation from the same values held in plain structs,
// through the same conversions in the same field order. The entries are to take at most twice
// the plain writer's time.
#include <document/model/Bibliography.h>
#include <document/testing/BibliographyFixtures.h>

#include <persistence/foundation/FBStringLatexExtension.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <vector>

using namespace tessaline;

namespace {

constexpr int EntryCount = 50000;

// Every field of the table, in a fixed order: a plain entry holds its values by this index.
const QStringList &fieldNames()
{
    static const QStringList names = [] {
        QStringList out;
        const auto fields = Bibliography::fields();
        for (const core::Id &f : *fields)
            out << core::textOf(f);
        return out;
    }();
    return names;
}

struct PlainEntry
{
    long long key = 0;
    int inputType = 0;
    std::array<QString, 21> values;
};

// Per entry type: its denotation and the indexes of its mandatory, then optional fields.
struct PlainType
{
    QString denotation;
    std::vector<int> fields;
};

const std::vector<PlainType> &plainTypes()
{
    static const std::vector<PlainType> types = [] {
        std::vector<PlainType> out;
        for (int t = 0; t < Bibliography::numberOfInputTypes(); ++t) {
            PlainType type;
            type.denotation = Bibliography::inputTypeAtIndex(t)->string();
            for (const auto &list : {Bibliography::mandatoryFieldsForInputType(type.denotation),
                                     Bibliography::optionalFieldsForInputType(type.denotation)})
                for (const core::Id &f : *list)
                    type.fields.push_back(int(fieldNames().indexOf(core::textOf(f))));
            out.push_back(std::move(type));
        }
        return out;
    }();
    return types;
}

// The fixture's 13 entries in turn, each with its own key and a note of its own.
std::vector<documenttesting::BibliographyFixtureEntry> fixtures()
{
    std::vector<documenttesting::BibliographyFixtureEntry> out;
    const auto &base = documenttesting::bibliographyFixtureEntries();
    out.reserve(EntryCount);
    for (int i = 0; i < EntryCount; ++i) {
        auto entry = base[size_t(i) % base.size()];
        entry.key = 1000 + i;
        for (auto &[field, value] : entry.values)
            if (field == QLatin1String("note"))
                value += QStringLiteral(" (%1% read)").arg(i % 100);
        out.push_back(std::move(entry));
    }
    return out;
}

QString plainBibTeX(const PlainEntry &entry)
{
    static const int title = int(fieldNames().indexOf(QStringLiteral("title")));
    const PlainType &type = plainTypes()[size_t(entry.inputType)];
    QString out;
    out.reserve(512);
    out.append(u'@').append(type.denotation).append(u'{').append(QString::number(entry.key));
    out.append(u",\n");
    for (const int field : type.fields) {
        const QString &value = entry.values[size_t(field)];
        if (value.isEmpty())
            continue;
        out.append(u"  ").append(fieldNames()[field]).append(u" = {");
        out.append(field == title ? keelstone::stringAfterEmbracingUppercaseCharacters(value)
                                  : keelstone::latexRepresentation(value));
        out.append(u"},\n");
    }
    out.chop(2);
    out.append(u"\n}\n");
    return out;
}

void Entries(benchmark::State &state)
{
    std::vector<core::Ref<Bibliography>> entries;
    for (const auto &fixture : fixtures())
        entries.push_back(documenttesting::detachedBibliographyEntry(fixture));
    for (auto _ : state) {
        qsizetype length = 0;
        for (const auto &entry : entries)
            length += entry->latexRepresentation().size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}

void PlainStructs(benchmark::State &state)
{
    std::vector<PlainEntry> entries;
    for (const auto &fixture : fixtures()) {
        PlainEntry plain;
        plain.key = fixture.key;
        plain.inputType = fixture.inputType;
        for (const auto &[field, value] : fixture.values)
            plain.values[size_t(fieldNames().indexOf(field))] = value;
        entries.push_back(std::move(plain));
    }
    for (auto _ : state) {
        qsizetype length = 0;
        for (const auto &entry : entries)
            length += plainBibTeX(entry).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}

} // namespace

BENCHMARK(Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainStructs)->Unit(benchmark::kMillisecond);

// Benchmarks lie one folder below the build tree's programs: the library's bundle (the object
// model) is found from the tree's top.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QUILLARY_PREFIX")) {
        const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
        qputenv("QUILLARY_PREFIX", program.parent_path().parent_path().parent_path().c_str());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
