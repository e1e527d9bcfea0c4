// Waking the whole text of a generated document (sections of about a page each with formulas,
// figures, attached files, references, citations and footnotes): the document's text at
// level 0 with its titles, every formula read and laid out, labels numbered, normalised.
// Beside it, the baseline: one forward pass with the stored-dialect scanner over the same
// stored texts that builds the same attributed string without carriers (the same text with
// the same body, section and title attributes, each element one plain attachment character,
// each formula's MathML read into an expression row and laid out once). Targets: the wake
// within 4 times the baseline, and 300 sections within 12 times 30 sections (ten times the
// content: no step may rescan or copy the whole text per element).
//
// The documents are saved once on the benchmark's own launcher and database and fetched, and
// each is woken once before timing, so that the timed runs read only registered objects.
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/testing/ContentFixtures.h>
#include <document/testing/OwnDocumentDatabase.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <formula/mathml/MathMLExtension.h>
#include <formula/parts/ExpressionPart.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBModel.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include "Ratios.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace keelstone;
using namespace tessaline;

namespace {

struct Fixture
{
    documenttesting::OwnDocumentDatabase database{QStringLiteral("Bench")};
    core::Ref<FBEditingContext> context;
    core::Ref<Document> small, large; // 30 and 300 sections
    QString error = database.error;

    Fixture()
    {
        if (!error.isEmpty())
            return;
        const core::Ref<FBModel> &model = database.model;
        core::Id smallKey, largeKey;
        {
            auto maker = FBEditingContext::createEditingContextForModel(model);
            auto s = documenttesting::makeContentDocument(*maker, 30);
            auto l = documenttesting::makeContentDocument(*maker, 300);
            if (!s || !l) {
                error = QStringLiteral("the documents were not made");
                return;
            }
            maker->saveChanges();
            if (maker->hasChanges()) {
                error = QStringLiteral("the documents were not saved");
                return;
            }
            smallKey = s->primaryKey();
            largeKey = l->primaryKey();
            maker->shutdown();
        }
        context = FBEditingContext::createEditingContextForModel(model);
        small = core::cast<Document>(
            context->objectWithPrimaryKeyEntityName(smallKey, QStringLiteral("Document")));
        large = core::cast<Document>(
            context->objectWithPrimaryKeyEntityName(largeKey, QStringLiteral("Document")));
        if (!small || !large) {
            error = QStringLiteral("the documents were not fetched");
            return;
        }
        // Fetches every row the texts name.
        (void)small->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
        (void)large->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
    }

    ~Fixture()
    {
        small = large = nullptr;
        if (context)
            context->shutdown();
        context = nullptr;
    }
};

// Made on first use, ended in main while the application object still lives.
std::unique_ptr<Fixture> &fixtureHolder()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture &fixture()
{
    if (!fixtureHolder())
        fixtureHolder() = std::make_unique<Fixture>();
    return *fixtureHolder();
}

// The baseline's reading of one stored text: plain runs copied, each element of a known name
// one attachment character, each formula's MathML read and laid out once.
void appendScanned(Body &body, core::MutableAttributedString &out)
{
    static const QStringList names = {QStringLiteral("theorem"), QStringLiteral("emphasis"),
                                      QStringLiteral("formula"), QStringLiteral("enumerate"),
                                      QStringLiteral("figure"),  QStringLiteral("wrapper"),
                                      QStringLiteral("link")};
    const QString text = body.string();
    QString plain;
    plain.reserve(text.size());
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(u'<', from);
        if (at < 0) {
            plain += QStringView(text).mid(from);
            break;
        }
        plain += QStringView(text).mid(from, at - from);
        QString tag;
        core::Ref<core::MutableDictionary> attributes;
        qsizetype stop = at;
        const std::optional<QString> contents =
            contentsForTagAttributesStartLocationStopLocation(text, &tag, &attributes, at, &stop);
        if (!contents || !names.contains(tag) || stop <= at) {
            plain += u'<';
            from = at + 1;
            continue;
        }
        plain += QChar(0xFFFC);
        if (tag == QLatin1String("formula")) {
            auto part = core::make<ExpressionPart>();
            part->setMathml(*contents);
            part->useVectorSublines(part->suggestedVectorSublines());
            benchmark::DoNotOptimize(part->size());
        }
        from = stop;
    }
    auto attributes = core::cast<core::MutableDictionary>(attributesForText()->mutableCopy());
    attributes->setObjectForKey(core::Ref<Body>(&body), QYBodyAttributeName);
    out.appendAttributedString(core::AttributedString::with(plain, attributes));
}

void appendBaseline(Section &section, core::MutableAttributedString &out, unsigned level,
                    bool includeTitle)
{
    const qsizetype start = out.length();
    if (const core::Ref<Body> title = section.titleBody(); title && includeTitle) {
        const qsizetype at = out.length();
        appendScanned(*title, out);
        if (out.length() > at)
            out.addAttributes(attributesForTitleAtLevel(title->string(), level),
                              core::Range(at, out.length() - at));
    }
    if (const core::Ref<Body> body = section.body())
        appendScanned(*body, out);
    if (out.length() > start)
        out.addAttribute(QYSectionAttributeName, core::Id(&section),
                         core::Range(start, out.length() - start));
    const core::Ref<core::Array> subsections = section.sortedSubsections();
    for (const core::Id &child : *subsections)
        if (const auto subsection = core::cast<Section>(child))
            appendBaseline(*subsection, out, level + 1, true);
}

void wake(benchmark::State &state, bool large)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    Document &document = large ? *f.large : *f.small;
    for (auto _ : state) {
        const auto woken =
            document.attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
        benchmark::DoNotOptimize(woken->length());
    }
}

void BM_Wake300(benchmark::State &state)
{
    wake(state, true);
}

void BM_Wake30(benchmark::State &state)
{
    wake(state, false);
}

void BM_Baseline300(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        auto out = core::MutableAttributedString::with();
        appendBaseline(*f.large, *out, 0, true);
        benchmark::DoNotOptimize(out->length());
    }
}

} // namespace

BENCHMARK(BM_Baseline300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wake300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wake30)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    bench::findBundlesInBuildTree();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatio(reporter, "wake of 300 sections", "BM_Wake300", "BM_Baseline300", 4);
    if (const auto large = reporter.times.find("BM_Wake300"),
        small = reporter.times.find("BM_Wake30");
        large != reporter.times.end() && small != reporter.times.end() && small->second > 0) {
        const double ratio = large->second / small->second;
        std::printf("300 sections against 30: %.2f x (target: within 12 x) %s\n", ratio,
                    ratio <= 12 ? "met" : "MISSED");
    }
    fixtureHolder().reset();
    benchmark::Shutdown();
    return 0;
}
