// The cost of writing a book: the LaTeX and HTML walks over the woken text of a 300-section
// document with every construct they write (formulas, equation arrays, figures with captions,
// citations, references, footnotes), beside a single-pass writer of the same text: one
// forward pass over the attribute runs that appends plain characters through Keelstone's
// tables, each formula's LaTeX between dollars, each figure, title and link through the same
// formats and calls, and each line feed as a line break (without the walks' context rules).
// The walks are to take at most 4 times the single pass, and the 300-section walk at most 12
// times the 30-section one. One run on its own launcher and database; the texts are woken and
// written once before timing, so that the timed runs read only registered objects.
#include <document/carriers/FigureCarrier.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/export/NSAttributedStringTessalineHTML.h>
#include <document/export/NSAttributedStringTessalineLaTeX.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/model/Link.h>
#include <document/model/Section.h>
#include <document/testing/DocumentDatabase.h>
#include <document/testing/DocumentFixtures.h>
#include <document/testing/RecordingGenerator.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <document/tests/export/ExportDocument.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/FBStringHTMLExtension.h>
#include <persistence/foundation/FBStringLatexExtension.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBGlobalID.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/testing/TestLauncher.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/text/TextAttachment.h>

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

using namespace keelstone;
using namespace tessaline;

namespace {

// Names the database both when the handler starts it and when the model is built, so the two
// cannot drift apart.
const QString Database = QStringLiteral("Bench");

// Holds what the benchmarks share: one database, one reading context and the two woken texts.
// Members are destroyed in reverse order, so the launcher, declared first, outlives the model and
// the context that use its database. A message in error makes measure skip the case instead of
// timing it.
struct Fixture
{
    std::unique_ptr<dbclient::testing::TestLauncher> launcher;
    core::Ref<FBModel> model;
    core::Ref<FBEditingContext> context;
    core::Ref<core::AttributedString> small, large;
    QString error;

    Fixture()
    {
        // The launcher comes before the handler is asked for, and the condition below tests them
        // in that order: a launcher that is not ok ends the setup before any database start is
        // tried.
        launcher = std::make_unique<dbclient::testing::TestLauncher>();
        auto h = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
        if (!launcher->ok() || !h ||
            !h->startDatabaseNamedWithOptions(Database, QStringLiteral("-create"))) {
            error = QStringLiteral("no database: ") + dbclient::FBExecHandler::errorMessage();
            return;
        }
        model = documenttesting::documentDatabaseModelFor(QStringLiteral("localhost"), Database,
                                                          QStringLiteral("_SYSTEM"), QString());
        auto channel =
            FBDatabaseChannel::initWithConnectionDictionary(model->connectionDictionary());
        if (!channel || !(error = documenttesting::updateSchema(*channel, model)).isEmpty())
            return;
        // Only these two keys leave the block below. The documents are made and saved in a context
        // of their own, which is shut down before the reading context exists, so the texts are
        // woken from saved rows and not from the objects that made them.
        core::Id smallKey, largeKey;
        {
            auto making = FBEditingContext::createEditingContextForModel(model);
            for (const int sections : {30, 300}) {
                auto document = exporttest::makeExportDocument(*making, sections);
                if (!document) {
                    error = QStringLiteral("no document made");
                    return;
                }
                (sections == 30 ? smallKey : largeKey) = document->primaryKey();
            }
            making->saveChanges();
            if (making->hasChanges())
                error = QStringLiteral("the documents were not saved");
            // Runs after a failed save too, because that branch only records its message.
            making->shutdown();
        }
        context = FBEditingContext::createEditingContextForModel(model);
        small = wake(smallKey);
        large = wake(largeKey);
        // Once before timing: the captions, references and citations' targets are fetched.
        for (const auto &text : {small, large}) {
            // Each text gets a new generator, and its LaTeX and HTML walks share it. Both walks
            // run here because each has timed cases later, and rows that only one of them reads
            // would otherwise be fetched inside a timed iteration.
            documenttesting::RecordingGenerator generator(QStringLiteral("plainnat"));
            benchmark::DoNotOptimize(latexRepresentationWithLaTeXGenerator(*text, generator));
            benchmark::DoNotOptimize(htmlRepresentationWithHTMLGenerator(*text, generator));
        }
        // Drops what the setup left in the error manager, so that the first timed iteration starts
        // from the same state as the later ones, which follow the clear at the end of measure's
        // loop.
        FBErrorManager::clear();
    }
    ~Fixture() { close(); }
    // Before the application object goes: the context's objects hold timers of its thread.
    void close()
    {
        // The texts go first, since their attributes refer to sections, links and carriers that
        // belong to the context. Every reference is null afterwards, so the destructor's second
        // call finds nothing left to do.
        small = large = nullptr;
        if (context)
            context->shutdown();
        context = nullptr;
    }
    core::Ref<core::AttributedString> wake(const core::Id &key)
    {
        // The row is asked for under the entity name Section and then cast to Document; a null
        // result ends in the error below.
        auto document = core::cast<Document>(
            context->objectWithPrimaryKeyEntityName(key, QStringLiteral("Section")));
        if (!document) {
            error = QStringLiteral("no document");
            // An empty text rather than null, because the constructor dereferences both texts in
            // its warm-up loop even after this error.
            return core::MutableAttributedString::with();
        }
        return document->attributedStringForLevelIncludeTitlePropertyObserver(0, false, nullptr);
    }
};

Fixture &fixture()
{
    // Built on the first call, which must come after the application object exists. The benchmarks
    // reach it while evaluating the text argument of measure, so the setup stays outside the timed
    // loop.
    static Fixture f;
    return f;
}

// The bare writer: one pass over the runs, each carrier or link written once where it begins.
template <class Plain, class Formula, class Figure, class Title, class LinkText>
QString singlePass(const core::AttributedString &text, Plain &&plain, Formula &&formula,
                   Figure &&figure, Title &&title, LinkText &&link)
{
    QString out;
    const core::Id none;
    // Compared by address and never dereferenced: it remembers the carrier or link written last.
    core::Object *last = nullptr;
    text.enumerateAttributesInRange(
        core::Range(0, text.length()),
        [&](const core::Ref<core::Dictionary> &attributes, core::Range range, bool *) {
            // True when the value differs from the one written last. One link can span several
            // runs: with runs L, L in another font, plain, L, the first writes the link, the
            // second writes nothing, the plain run resets the memory and the fourth writes the
            // link again.
            const auto once = [&](const core::Id &value) {
                const bool first = value.get() != last;
                last = value.get();
                return first;
            };
            // The order of the tests decides what a run with several of these attributes becomes:
            // formula, figure, link, title, then plain text. The casts are unchecked, so each
            // attribute must hold an object of its own class.
            if (const core::Id f = attributes->objectForKey(QYFormulaAttributeName)) {
                if (once(f))
                    out += formula(static_cast<FormulaCarrier &>(*f));
            } else if (const core::Id g = attributes->objectForKey(QYFigureAttributeName)) {
                if (once(g))
                    out += figure(static_cast<FigureCarrier &>(*g));
            } else if (const core::Id l = attributes->objectForKey(QYLinkAttributeName)) {
                if (once(l))
                    out += link(static_cast<Link &>(*l));
            } else if (attributes->objectForKey(QYSectionTitleAttributeName)) {
                last = nullptr;
                // The title attribute only marks the run; the section itself comes from the
                // section attribute, which a title run must therefore also carry, as the title
                // writers dereference it.
                out += title(core::cast<Section>(attributes->objectForKey(QYSectionAttributeName)),
                             text.string().mid(range.location, range.length));
            } else {
                last = nullptr;
                out += plain(text.string().mid(range.location, range.length));
            }
        });
    return out;
}

QString latexSinglePass(const core::AttributedString &text,
                        documenttesting::RecordingGenerator &generator)
{
    // Heading levels are counted from this section and not from the root of the whole document.
    const auto anchor = anchorSection(text);
    return singlePass(
        text,
        [](QString s) {
            // Line feeds are replaced last, because the backslashes put in for them are markup and
            // must not pass through the escaping of control characters.
            keelstone::replaceControlCharactersForLateX(s);
            keelstone::replaceUnicodesForLaTeX(s);
            return s.replace(QStringLiteral("\n"), QStringLiteral("\\\\\n"));
        },
        [](FormulaCarrier &c) { return QStringLiteral("$") + c.latexRepresentation() + u'$'; },
        [&](FigureCarrier &c) {
            // The caption goes through the full LaTeX walk with the same generator, so its cost
            // falls on both sides of the comparison. A carrier without a figure gets an empty
            // caption; a figure must have a caption body, which is dereferenced unchecked.
            const QString caption =
                c.figure()
                    ? latexRepresentationWithLaTeXGenerator(
                          *core::cast<Body>(c.figure()->valueForKey(QStringLiteral("caption")))
                               ->attributedStringWithCountCenterUnarchiverPropertyObserver(
                                   nullptr, nullptr, nullptr),
                          generator)
                    : QString();
            // The number is the count of wrappers held before this one is added below: with two
            // already held, the file is figure2.pdf. Adding first would shift each name by one.
            const QString out = core::format(
                QStringLiteral(
                    " \\begin{figure}\n\\centering\n   \\begin{minipage}{\\textwidth}\n"
                    "   \\centering\n   \\includegraphics{figure%d.pdf}\n   "
                    "\\caption{%@}\n   \\label{figure%@}\n\\end{minipage}\n\\end{figure}\n"),
                generator.figureFileWrappers()->count(), caption,
                c.figure() ? c.figure()->primaryKey() : core::Id());
            generator.addFigureFileWrapperFigure(c.fileWrapper(), c.figure().get());
            return out;
        },
        [&](const core::Ref<Section> &s, QString t) {
            keelstone::replaceControlCharactersForLateX(t);
            // Tells the generator that this section has been written, in the same generator the
            // links are given.
            generator.registerDoneGlobalID(s->globalID());
            return core::format(
                QStringLiteral("%@{\\label{section%@}%@}"),
                latexSectionTagForLevel(unsigned(s->levelWithRespectToOwner(anchor.get()))),
                s->valueForKey(QStringLiteral("sectionId")), t);
        },
        [&](Link &l) { return l.replacementWithLatexGenerator(generator); });
}

QString htmlSinglePass(const core::AttributedString &text,
                       documenttesting::RecordingGenerator &generator)
{
    const auto anchor = anchorSection(text);
    return singlePass(
        text,
        [](QString s) {
            // The same order as in the LaTeX writer: the angle brackets of the line break are
            // added after escaping, which would otherwise turn them into text.
            keelstone::replaceControlCharactersForHTML(s);
            keelstone::replaceUnicodesForHTML(s);
            return s.replace(QStringLiteral("\n"), QStringLiteral("<br>\n"));
        },
        [](FormulaCarrier &) { return QString(); },
        [&](FigureCarrier &c) {
            // Numbered before the wrapper is added. The one string serves both as the path given
            // to the generator and as the image source, so the two must stay the same.
            const QString path =
                core::format(QStringLiteral("./figure%d.png"), generator.numberOfFigures());
            const QString caption =
                c.figure()
                    ? htmlRepresentationWithHTMLGenerator(
                          *core::cast<Body>(c.figure()->valueForKey(QStringLiteral("caption")))
                               ->attributedString(),
                          generator)
                    : QString();
            generator.addFigureFileWrapperPathType(c.figure() ? c.figure()->fileWrapper() : nullptr,
                                                   path, 4);
            return core::format(
                QStringLiteral("<table><tr><td><a name=\"figure%@\"><img src=\"%@\"></td></tr><tr>"
                               "<td><font size = \"1\">%@</font></td></tr></table>"),
                c.figure() ? c.figure()->valueForKey(QStringLiteral("attachmentId")) : core::Id(),
                path, caption);
        },
        [&](const core::Ref<Section> &s, QString t) {
            keelstone::replaceControlCharactersForHTML(t);
            generator.registerDoneGlobalID(s->globalID());
            // Levels relative to the anchor start at 0 and HTML headings at 1, so the anchor's own
            // title becomes h1 and a section directly below it h2.
            const qsizetype level = s->levelWithRespectToOwner(anchor.get()) + 1;
            return core::format(QStringLiteral("<h%d><a name=\"section%@\">%@</h%d>\n"), level,
                                s->valueForKey(QStringLiteral("sectionId")), t, level);
        },
        [&](Link &l) { return l.replacementWithHTMLGenerator(generator); });
}

// Times one writer over one text. Walks and single passes all run through here, so the work around
// the write is the same on both sides of a ratio.
template <class Write>
void measure(benchmark::State &state, const core::Ref<core::AttributedString> &text, Write &&write)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return;
    }
    qsizetype length = 0;
    for (auto _ : state) {
        // Made anew in each iteration, since a generator gathers figures and finished sections: a
        // reused one would number the figures ever higher and write different text each time. Its
        // construction is timed for every writer alike.
        documenttesting::RecordingGenerator generator(QStringLiteral("plainnat"));
        const QString out = write(*text, generator);
        length = out.size();
        benchmark::DoNotOptimize(out);
        FBErrorManager::clear();
    }
    // The length of the last output, which shows whether a walk and its single pass write a
    // comparable amount of text.
    state.counters["characters"] = double(length);
}

void BM_LatexWalk300(benchmark::State &state)
{
    measure(state, fixture().large,
            [](const auto &t, auto &g) { return latexRepresentationWithLaTeXGenerator(t, g); });
}
void BM_LatexWalk30(benchmark::State &state)
{
    measure(state, fixture().small,
            [](const auto &t, auto &g) { return latexRepresentationWithLaTeXGenerator(t, g); });
}
void BM_LatexSinglePass300(benchmark::State &state)
{
    // The single pass has the signature measure calls, so it is passed directly; the walks are
    // wrapped in lambdas.
    measure(state, fixture().large, latexSinglePass);
}
void BM_HtmlWalk300(benchmark::State &state)
{
    measure(state, fixture().large,
            [](const auto &t, auto &g) { return htmlRepresentationWithHTMLGenerator(t, g); });
}
void BM_HtmlSinglePass300(benchmark::State &state)
{
    measure(state, fixture().large, htmlSinglePass);
}

} // namespace

// The function names registered here are the strings that main gives to printRatio, so a renamed
// benchmark must be renamed there too.
BENCHMARK(BM_LatexWalk300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatexSinglePass300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatexWalk30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlWalk300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlSinglePass300)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before the application object is constructed, which is when Qt chooses its platform
    // plugin. A platform already named in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::findBundlesInBuildTree();
    benchmark::Initialize(&argc, argv);
    // Keeps the measured times for the ratios printed after the run.
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatio(reporter, "LaTeX walk, 300 sections", "BM_LatexWalk300",
                      "BM_LatexSinglePass300", 4);
    bench::printRatio(reporter, "HTML walk, 300 sections", "BM_HtmlWalk300", "BM_HtmlSinglePass300",
                      4);
    // Ten times the sections may take 12 times as long: 5 ms for 30 sections allows 60 ms for 300.
    // A step that rescanned the whole text for each section would grow about a hundredfold and
    // stand out.
    bench::printRatio(reporter, "LaTeX walk, 300 against 30 sections", "BM_LatexWalk300",
                      "BM_LatexWalk30", 12);
    benchmark::Shutdown();
    fixture().close();
    // The exit code does not depend on the ratios; a missed target has to be read from the printed
    // lines.
    return 0;
}
