// Long body texts woken and stored again: paragraphs of plain text with references to a
// section and a formula, a citation, a footnote and a "<" that begins no element, read
// through an archive's table of links (no database). Waking and storing are to grow linearly
// with the text: a text eight times as long is to take at most about eight times as long.
#include <document/bodytext/NSAttributedStringBodyExtension.h>
#include <document/bodytext/NSMutableAttributedStringBodyExtension.h>
#include <document/bodytext/ObjectUnarchiverProtocol.h>
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Footnote.h>
#include <document/model/Formula.h>
#include <document/model/Reference.h>
#include <document/model/Section.h>
#include <document/numbering/CountCenter.h>
#include <document/testing/DocumentFixtures.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tessaline;
using documenttesting::detached;

namespace {

// An archive's links by index: four per paragraph, each paragraph its own.
class TableUnarchiver : public ObjectUnarchiverProtocol
{
public:
    // The index is the link's position in the table. Anything that is not a number becomes -1, and
    // that, like an index past the end, yields null instead of reading outside the vector.
    core::Ref<Link> linkForLinkIndex(const core::Id &linkIndex) override
    {
        const auto number = core::cast<core::Number>(linkIndex);
        const long long i = number ? number->longLongValue() : -1;
        return i >= 0 && i < qsizetype(links.size()) ? links[size_t(i)] : nullptr;
    }
    // The generated texts hold link elements only, so the table has no property to give and
    // answers null for each index.
    core::Ref<keelstone::FBObject>
    propertyForPropertyIndexEditingContext(const core::Id &,
                                           const core::Ref<keelstone::FBEditingContext> &) override
    {
        return {};
    }
    // A link's position here is the linkId written in the text, so links are only appended and
    // never reordered.
    std::vector<core::Ref<Link>> links;
};

struct LongText
{
    // Adds four links per paragraph: 16,000 paragraphs make 64,000 links. The members below are
    // initialized before this body runs, so it can use the targets and the table at once.
    explicit LongText(int paragraphs)
    {
        entry->takeValueForKey(core::str(QStringLiteral("Lamb, Horace")), QStringLiteral("author"));
        entry->takeValueForKey(core::str(QStringLiteral("1932")), QStringLiteral("year"));
        // Numbers start at 100, clear of the 1, 2, 3 and 9 given to the objects below, and follow
        // the table's size, so each link gets its own.
        const auto reference = [&](keelstone::FBObject *target) {
            auto link = detached<Reference>(QStringLiteral("Reference"),
                                            100 + qsizetype(unarchiver.links.size()));
            // All paragraphs share the same three targets, so each target's references grow with
            // the text, one per paragraph.
            target->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
            return link;
        };
        for (int p = 0; p < paragraphs; ++p) {
            // Taken before the four links are appended, so that it names the first of them: 0 for
            // the first paragraph, 4 for the second, whose text then refers to 4, 5, 6 and 7.
            const qsizetype first = qsizetype(unarchiver.links.size());
            unarchiver.links.push_back(reference(section.get()));
            unarchiver.links.push_back(reference(formula.get()));
            unarchiver.links.push_back(reference(entry.get()));
            unarchiver.links.push_back(detached<Footnote>(
                QStringLiteral("Footnote"), 100 + qsizetype(unarchiver.links.size())));
            text += QStringLiteral(
                        "As shown in <link linkId=%1 form=0></link>, the flow is stable when "
                        "a < b holds in (<link linkId=%2 form=1></link>), which "
                        "<link linkId=%3 form=1></link> proves for the \u00e9tude of "
                        "viscous fluids<link linkId=%4 form=0></link>. The rest of the "
                        "paragraph is plain text of an ordinary length.\n")
                        .arg(first)
                        .arg(first + 1)
                        .arg(first + 2)
                        .arg(first + 3);
        }
    }

    TableUnarchiver unarchiver;
    core::Ref<Section> section = detached<Section>(QStringLiteral("Section"), 1);
    core::Ref<Formula> formula = detached<Formula>(QStringLiteral("Formula"), 2);
    core::Ref<Bibliography> entry = detached<Bibliography>(QStringLiteral("Bibliography"), 3);
    core::Ref<Body> body = detached<Body>(QStringLiteral("Body"), 9);
    // Carries the same number as the body above, 9.
    core::Ref<CountCenter> countCenter = CountCenter::initWithPrimaryKey(core::Number::withInt(9));
    QString text;
};

void Wake(benchmark::State &state)
{
    // Built before the loop, so making the text and its links is not timed.
    LongText fixture(int(state.range(0)));
    for (auto _ : state) {
        const auto woken = attributedStringForBodyTextCountCenterUnarchiverPropertyObserver(
            fixture.body, fixture.text, fixture.countCenter.get(), &fixture.unarchiver, nullptr);
        benchmark::DoNotOptimize(woken->length());
    }
    // N counts paragraphs, not characters; the two grow almost in step, since paragraphs differ
    // only in the digits of their link ids.
    state.SetComplexityN(state.range(0));
}

void Store(benchmark::State &state)
{
    LongText fixture(int(state.range(0)));
    const auto woken = attributedStringForBodyTextCountCenterUnarchiverPropertyObserver(
        fixture.body, fixture.text, fixture.countCenter.get(), &fixture.unarchiver, nullptr);
    for (auto _ : state) {
        // Preparing for the save works on a mutable string, so each pass takes a fresh copy and
        // the woken text stays as it was. The copying is part of the measured time.
        auto stored = core::cast<core::MutableAttributedString>(woken->mutableCopy());
        preparePropertiesForSave(*stored, fixture.body.get());
        benchmark::DoNotOptimize(stored->length());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// The steps between the ends are powers of 8, so the sizes run are 250, 512, 4096 and 16000; only
// 512 to 4096 is an exact eightfold step. Complexity() without an argument fits the best matching
// curve and reports it, but fails nothing.
BENCHMARK(Wake)->RangeMultiplier(8)->Range(250, 16000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Store)
    ->RangeMultiplier(8)
    ->Range(250, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

int main(int argc, char **argv)
{
    // Comes before the benchmarks run, because their fixtures create model objects.
    bench::findBundlesInBuildTree();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
