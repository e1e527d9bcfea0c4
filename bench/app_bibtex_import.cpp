// Reading a BibTeX file of 50,000 entries (the 13 entry types in turn; authors joined by
// "and", braced titles with LaTeX accents, quoted values, pages, years; about 15 MB) into
// entry dictionaries, beside a plain tokenizer that reads the same bytes once into the same
// dictionaries: each "@type{", its balanced body, fields split at top-level commas, trimmed,
// un-escaped with the same conversion and stripped of braces, grouped by type the same way.
// The reader is to take at most 3 times the plain side, and 50,000 entries at most 12 times
// as long as 5,000. Both sides first show that they give equal dictionaries.
#include <app/bibliography/BibtexEncoding.h>
#include <app/bibliography/BibtexReader.h>

#include <document/model/Bibliography.h>
#include <persistence/foundation/FBStringLatexExtension.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include "Ratios.h"

#include <cstdlib>
#include <malloc.h>
#include <vector>

using namespace quillary;
using tessaline::Bibliography;

namespace {

QByteArray generatedFile(int entries)
{
    static const char *const lastNames[] = {"M{\\\"u}ller", "Garc{\\'i}a", "Knuth",
                                            "Erd{\\'e}lyi", "Lamport",     "G{\\\"o}del"};
    static const char *const firstNames[] = {"Ana", "Donald E.", "J{\\\"u}rgen", "Leslie"};
    QString text;
    text.reserve(qsizetype(entries) * 330);
    for (int i = 0; i < entries; ++i) {
        const int type = i % 13;
        text += QLatin1Char('@') + Bibliography::inputTypeAtIndex(type)->string() +
                QStringLiteral("{key%1,\n").arg(i);
        QString authors;
        for (int a = 0; a < 1 + i % 3; ++a)
            authors += (a ? QStringLiteral(" and ") : QString()) +
                       QString::fromUtf8(lastNames[(i + a) % 6]) + QStringLiteral(", ") +
                       QString::fromUtf8(firstNames[(i + a) % 4]);
        text += QStringLiteral("  author = {%1},\n").arg(authors);
        text += QStringLiteral("  title = {{On the {\\'e}tude of {T}opological {\\\"O}bjects, "
                               "part %1}},\n")
                    .arg(i % 97);
        text += QStringLiteral("  journal = \"Journal of Applied Studies %1\",\n").arg(i % 31);
        text += QStringLiteral("  publisher = {Springer-Verlag, Berlin},\n");
        text += QStringLiteral("  pages = {%1--%2},\n").arg(i % 500).arg(i % 500 + 17);
        text += QStringLiteral("  year = %1,\n").arg(1950 + i % 70);
        text += QStringLiteral("  note = {A remark on the entry number %1}\n}\n").arg(i);
    }
    return bibtexFileData(text);
}

core::Ref<core::MutableArray> plainRead(const QByteArray &bytes)
{
    const QString text = bibtexFileText(bytes);
    const qsizetype types = Bibliography::numberOfInputTypes();
    std::vector<std::vector<core::Id>> byType{size_t(types)};
    qsizetype i = 0;
    const qsizetype n = text.size();
    while ((i = text.indexOf(u'@', i)) >= 0) {
        qsizetype j = i + 1;
        while (j < n && text[j].isLetter())
            ++j;
        const qsizetype type =
            Bibliography::indexForInputType(text.mid(i + 1, j - i - 1).toLower());
        i = j;
        if (type < 0 || j >= n || text[j] != u'{')
            continue;
        auto dictionary = core::MutableDictionary::with(
            {{QStringLiteral("inputType"), core::Number::withLongLong(type)}});
        int depth = 0;
        qsizetype start = j + 1;
        for (qsizetype k = j + 1; k < n; ++k) {
            const QChar c = text[k];
            if (c == u'{') {
                ++depth;
            } else if ((c == u',' && depth == 0) || (c == u'}' && depth-- == 0)) {
                const QStringView part = QStringView(text).mid(start, k - start);
                start = k + 1;
                const qsizetype equals = part.indexOf(u'=');
                if (equals < 0) {
                    if (!part.trimmed().isEmpty())
                        dictionary->setObjectForKey(core::str(part.toString()),
                                                    QStringLiteral("identifier"));
                } else {
                    QStringView value = part.mid(equals + 1).trimmed();
                    if (value.startsWith(u'"') || value.startsWith(u'{')) {
                        value = value.mid(1);
                        value.chop(1);
                    }
                    QString converted = keelstone::stringFromLatexRepresentation(value.toString());
                    converted.remove(u'{');
                    converted.remove(u'}');
                    dictionary->setObjectForKey(core::str(converted),
                                                part.left(equals).trimmed().toString().toLower());
                }
                if (c == u'}') {
                    i = k + 1;
                    break;
                }
            }
        }
        byType[size_t(type)].push_back(dictionary);
    }
    auto out = core::MutableArray::with();
    for (const auto &list : byType)
        for (const core::Id &d : list)
            out->addObject(d);
    return out;
}

const QByteArray &file(int entries)
{
    static QByteArray large = generatedFile(50000), small = generatedFile(5000);
    return entries == 50000 ? large : small;
}

void Reader(benchmark::State &state)
{
    const QByteArray &bytes = file(int(state.range(0)));
    for (auto _ : state) {
        BibtexReading reading = readBibtexEntries(bibtexFileText(bytes));
        benchmark::DoNotOptimize(reading.dictionaries);
    }
}

void PlainTokenizer(benchmark::State &state)
{
    const QByteArray &bytes = file(int(state.range(0)));
    for (auto _ : state) {
        auto read = plainRead(bytes);
        benchmark::DoNotOptimize(read);
    }
}

// Keyed by the whole run name: the same function runs for both sizes.
class NamedRatioReporter : public bench::RatioReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// Every side reads 500,000 entries in all, so that each runs on a heap already grown to its
// size: the first touch of fresh pages would otherwise fall on the large file alone.
BENCHMARK(Reader)->Arg(50000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Reader)->Arg(5000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainTokenizer)->Arg(50000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainTokenizer)->Arg(5000)->Iterations(100)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::findBundlesInBuildTree();
    // Freed memory stays with the process between runs.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    const QByteArray &bytes = file(50000);
    std::printf("file: %.1f MB\n", double(bytes.size()) / 1e6);
    const BibtexReading reading = readBibtexEntries(bibtexFileText(bytes));
    const auto plain = plainRead(bytes);
    if (reading.dictionaries->count() != 50000 ||
        !core::isEqual(reading.dictionaries.get(), plain.get())) {
        std::fprintf(stderr, "the reader and the plain tokenizer differ\n");
        return EXIT_FAILURE;
    }
    benchmark::Initialize(&argc, argv);
    NamedRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatio(reporter, "reading 50,000 entries", "Reader/50000/iterations:10",
                      "PlainTokenizer/50000/iterations:10", 3);
    bench::printRatio(reporter, "50,000 entries against 5,000", "Reader/50000/iterations:10",
                      "Reader/5000/iterations:100", 12);
    benchmark::Shutdown();
    return 0;
}
