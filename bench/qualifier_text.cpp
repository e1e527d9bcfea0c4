// Reading qualifier texts of 4, 64 and 1,024 terms: a plain chain of comparisons joined by
// AND, and comparisons in bracketed groups of four joined by AND and OR. The time per term
// is to stay flat as the text grows.
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/qualifiers/FBQualifier.h>

#include <platform/core/values/Array.h>

#include <benchmark/benchmark.h>

using namespace keelstone;

namespace {

// Built on the first call and then shared, so later reads do not pay for it. The attributes match
// the terms of both texts: title is compared with a quoted string, the others with numbers.
const core::Ref<FBEntity> &entity()
{
    static const core::Ref<FBEntity> e = [] {
        auto made = core::make<FBEntity>();
        made->setName("Document");
        made->setExternalName("DOCUMENT");
        for (const char *name : {"size", "pages", "year", "title"}) {
            auto a = core::make<FBAttribute>();
            a->setName(name);
            a->setColumnName(QString::fromLatin1(name).toUpper());
            a->setExternalType(name == QLatin1String("title") ? "VARCHAR" : "INTEGER");
            made->addAttribute(a);
        }
        return made;
    }();
    return e;
}

// Each step writes a whole group of four, so the number of terms should be a multiple of four: 64
// gives 16 groups numbered 0, 4 and so on to 60. One arg call fills all four places.
QString text(int terms)
{
    QStringList groups;
    for (int t = 0; t < terms; t += 4)
        groups << QStringLiteral("(size = %1 AND pages > %1 OR year <= %1 AND title = \"t%1\")")
                      .arg(t);
    return groups.join(QStringLiteral(" AND "));
}

QString chain(int terms)
{
    QStringList comparisons;
    for (int t = 0; t < terms; ++t)
        comparisons << QStringLiteral("size = %1").arg(t);
    return comparisons.join(QStringLiteral(" AND "));
}

// The caller has built the text already, so the loop times only the reading. Ten reads of 1,024
// terms count as 10,240 items, which makes the reported rate one of terms.
void read(benchmark::State &state, const QString &t)
{
    for (auto _ : state) {
        core::Ref<FBQualifier> q = FBQualifier::qualifierWithQualifierStringEntity(t, *entity());
        benchmark::DoNotOptimize(q.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void QualifierChainRead(benchmark::State &state)
{
    read(state, chain(int(state.range(0))));
}

void QualifierGroupsRead(benchmark::State &state)
{
    read(state, text(int(state.range(0))));
}

} // namespace

BENCHMARK(QualifierChainRead)->Arg(4)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(QualifierGroupsRead)->Arg(4)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
