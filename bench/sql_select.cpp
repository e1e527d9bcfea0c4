// The SELECT of the SQL tests' golden case "condition_path_in_own_tree" (a fetched entity
// of two inheritance levels, a mandatory to-one destination of three levels joined into
// the row, a two-term condition on a path into the fetched entity's own tree: seven
// tables), beside formatting the same final text with one QString::arg chain (and, lower
// still, with one arg call taking all parts). The statement and its expected text are the
// golden case's, so that the benchmark runs whatever the generator's texts become. The
// generator should cost at most 20 times that floor.
#include <persistence/testing/SQLCases.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace keelstone;
using core::Ref;

namespace {

const char *const Case = "condition_path_in_own_tree";

const sqltest::Models &models()
{
    static const sqltest::Models m;
    return m;
}

const sqltest::SelectCase &selectCase()
{
    static const sqltest::SelectCase *found = [] {
        for (const sqltest::SelectCase &c : sqltest::selectCases())
            if (QLatin1String(c.name) == QLatin1String(Case))
                return &c;
        return static_cast<const sqltest::SelectCase *>(nullptr);
    }();
    return *found;
}

QString generated()
{
    return selectCase().build(models())->statement();
}

const QString &expected()
{
    static const QString text = sqltest::golden(QStringLiteral("select"), QLatin1String(Case));
    return text;
}

// The expected text with the condition's two values as placeholders.
const QString &formatTemplate()
{
    static const QString text = [] {
        QString t = expected();
        t.replace(QStringLiteral("\"SIZE\" = 5"), QStringLiteral("\"SIZE\" = %1"));
        t.replace(QStringLiteral("\"TITLE\" = 't'"), QStringLiteral("\"TITLE\" = '%2'"));
        return t;
    }();
    return text;
}

// The same text from one arg chain of its parts.
QString formatted(int size, const QString &title)
{
    return formatTemplate().arg(size).arg(title);
}

// The same with one call taking all parts at once: a still lower floor.
QString formattedInOneCall(int size, const QString &title)
{
    return formatTemplate().arg(QString::number(size), title);
}

void BM_FormatWithArgChain(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(formatted(5, QStringLiteral("t")));
}

void BM_FormatWithOneArgCall(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(formattedInOneCall(5, QStringLiteral("t")));
}

void BM_GenerateSelect(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(generated());
}

BENCHMARK(BM_FormatWithArgChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatWithOneArgCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateSelect)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString &text = expected();
    if (generated() != text || formatted(5, QStringLiteral("t")) != text ||
        formattedInOneCall(5, QStringLiteral("t")) != text) {
        std::fprintf(stderr, "the generated text differs from the golden one:\n%s\n%s\n",
                     qPrintable(generated()), qPrintable(text));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
