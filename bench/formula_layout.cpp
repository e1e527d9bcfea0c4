// The formula engine against its floors, over two stored formulas of about 30 and about 500
// parts: identifiers, numbers, operators and function names as one "plus" application whose
// operands are identifiers, numbers and "times" applications of them and of one-argument
// function applications (a + 2b + c sin x + ...). No element nests deeper than four levels:
// the reader cuts each element out of its parent's contents, so reading costs about length
// times depth, and a ratio holds only at a fixed depth.
//   reading: MathMLParser partsForSequence beside QDomDocument parsing the same text into its
//            tree; at most twice the floor's time.
//   text-part layout: the parts read, their sizes invalidated by a font size alternating
//            between 12 and 13, laid out again; beside QFontMetricsF measuring the same runs
//            (ink box and advance) at the same pixel sizes; at most the floor's time.
//   row layout: each fixture read into a root row (setMathml), laid out again and again at a
//            root font size alternating between 12 and 13, so every size is recomputed;
//            beside the same floor (QFontMetricsF over the same runs); at most the floor's
//            time.
//   full layout: a typical formula of about 30 parts using every class (identifiers,
//            numbers, operators, a function, a power of a subscripted identifier, a fraction,
//            an integral with limits, a root with degree, a 2 x 2 matrix, a 3-row vector) and
//            one of about 500 parts (the same pieces repeated in a sum), read into a root row
//            and laid out again and again at a root font size alternating between 12 and 13;
//            beside QFontMetricsF measuring the same glyph runs (every text part of the tree,
//            at its own level's size); at most the floor's time.
// Each layout is also held against the raw floor (a QRawFont loop over the same face doing
// the same per-glyph work, FontFloor.h): at most 1.5 times for text parts and rows. Reading
// 1x to 64x the 500-part fixture and building and freeing matrices of 1,000 to 100,000 parts
// each keep their time per element within 1.5 times. The sides of each comparison are timed
// in turns (processor time, the best of several batches), so that load falls on all alike.
#include "FontFloor.h"

#include <formula/mathml/MathMLParser.h>
#include <formula/parts/ExpressionPart.h>
#include <formula/parts/TextPart.h>

#include <platform/core/values/Array.h>

#include <QDomDocument>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using tessaline::TextPart;

QString ci(const QString &name)
{
    return QStringLiteral("<ci>") + name + QStringLiteral("</ci>");
}

QString cn(int value)
{
    return QStringLiteral("<cn>") + QString::number(value) + QStringLiteral("</cn>");
}

QString apply(const QString &operation, const QString &operands)
{
    return QStringLiteral("<apply><") + operation + QStringLiteral("/>") + operands +
           QStringLiteral("</apply>");
}

// Terms of about three parts each, the sign between them counted: a, 2b, c sin x, 3,
// cos y, 4xy, in turn.
QString formulaOfTerms(int terms)
{
    static const char *letters = "abcdefghkmnpqrstuvwxyz";
    static const char *functions[] = {"sin", "cos", "tan", "ln", "log", "arctan"};
    QString operands;
    for (int i = 0; i < terms; ++i) {
        const QString a = QString(QChar(letters[i % 22]));
        const QString b = QString(QChar(letters[(i * 7 + 3) % 22]));
        const QString f = QString::fromLatin1(functions[i % 6]);
        switch (i % 6) {
        case 0:
            operands += ci(a);
            break;
        case 1:
            operands += apply(QStringLiteral("times"), cn(i % 9 + 2) + ci(a));
            break;
        case 2:
            operands += apply(QStringLiteral("times"), ci(a) + apply(f, ci(b)));
            break;
        case 3:
            operands += cn(i * 37 % 1000);
            break;
        case 4:
            operands += apply(f, ci(a));
            break;
        case 5:
            operands += apply(QStringLiteral("times"), cn(i % 7 + 2) + ci(a) + ci(b));
            break;
        }
    }
    return apply(QStringLiteral("plus"), operands);
}

// A typical formula of every class: a power of a subscripted identifier, a fraction, an
// integral with limits, a root with degree, a 2 x 2 matrix, a 3-row vector, a product and
// a function: about 30 parts.
QString fullTerms(int repeats)
{
    QString operands;
    for (int i = 0; i < repeats; ++i) {
        const QString a = QString(QChar(u'a' + i % 20));
        operands += apply(QStringLiteral("power"),
                          QStringLiteral("<ci><msub><mi>") + a +
                              QStringLiteral("</mi><mi>ij</mi></msub></ci>") + cn(2)) +
                    apply(QStringLiteral("divide"),
                          apply(QStringLiteral("plus"), ci(a) + cn(i + 1)) + cn(2)) +
                    apply(QStringLiteral("int"),
                          QStringLiteral("<bvar>") + ci(QStringLiteral("x")) +
                              QStringLiteral("</bvar><lowlimit>") + cn(0) +
                              QStringLiteral("</lowlimit><uplimit>") + cn(1) +
                              QStringLiteral("</uplimit>") +
                              apply(QStringLiteral("sin"), ci(QStringLiteral("x")))) +
                    apply(QStringLiteral("root"), QStringLiteral("<degree>") + cn(3) +
                                                      QStringLiteral("</degree>") +
                                                      ci(QStringLiteral("y"))) +
                    QStringLiteral("<matrix><matrixrow>") + ci(a) + ci(QStringLiteral("b")) +
                    QStringLiteral("</matrixrow><matrixrow>") + ci(QStringLiteral("c")) +
                    ci(QStringLiteral("d")) + QStringLiteral("</matrixrow></matrix><vector>") +
                    ci(QStringLiteral("u")) + ci(QStringLiteral("v")) + ci(QStringLiteral("w")) +
                    QStringLiteral("</vector>") + apply(QStringLiteral("times"), cn(3) + ci(a));
    }
    return apply(QStringLiteral("plus"), operands);
}

const QString &fullFixture(int parts)
{
    static const QString small = fullTerms(1);
    static const QString large = fullTerms(14);
    return parts == 30 ? small : large;
}

const QString &fixture(int parts)
{
    static const QString small = formulaOfTerms(10);
    static const QString large = formulaOfTerms(167);
    return parts == 30 ? small : large;
}

std::vector<core::Ref<TextPart>> textPartsOf(const QString &mathml)
{
    std::vector<core::Ref<TextPart>> parts;
    const core::Ref<core::Array> read = tessaline::MathMLParser::partsForSequence(mathml);
    for (const core::Id &part : *read)
        parts.push_back(core::cast<TextPart>(part));
    return parts;
}

// The elements of a text: its start tags and empty elements.
qsizetype elementCount(const QString &mathml)
{
    return mathml.count(u'<') - mathml.count(QStringLiteral("</"));
}

// A matrix of 50 columns, one identifier in each cell: 100 parts a row (cell rows and
// identifiers), the largest 1,000 rows.
QString matrixOfRows(int rows)
{
    QString row = QStringLiteral("<matrixrow>");
    for (int c = 0; c < 50; ++c)
        row += ci(QString(QChar(u'a' + c % 26)));
    row += QStringLiteral("</matrixrow>");
    return QStringLiteral("<matrix>") + row.repeated(rows) + QStringLiteral("</matrix>");
}

qsizetype partCount(tessaline::Part &part)
{
    qsizetype count = 1;
    if (auto *parent = dynamic_cast<tessaline::ParentPart *>(&part))
        for (const core::Id &child : *parent->parts())
            count += partCount(*static_cast<tessaline::Part *>(child.get()));
    return count;
}

qsizetype readParts(const QString &mathml)
{
    return tessaline::MathMLParser::partsForSequence(mathml)->count();
}

int readDom(const QString &mathml)
{
    QDomDocument document;
    document.setContent(mathml);
    return document.documentElement().childNodes().count();
}

// One layout pass of every part at the size.
double layOut(const std::vector<core::Ref<TextPart>> &parts, float fontSize)
{
    double sum = 0;
    for (const core::Ref<TextPart> &part : parts) {
        part->setFontSize(fontSize);
        const tessaline::FloatSize size = part->size();
        sum += size.width + size.height;
    }
    return sum;
}

// The floors: each part's run in its face at the same pixel size, ink box and advance,
// through QFontMetricsF and through the raw face.
struct Floor
{
    std::vector<QString> runs;
    std::vector<QFontMetricsF> at12, at13;
    std::vector<benchfloor::RawFace *> raw12, raw13; // not owned: rawFaceOf keeps them
};

void addRun(Floor &floor, const QString &face, const QString &run, double levelled)
{
    floor.runs.push_back(run);
    floor.at12.emplace_back(benchfloor::qFontOf(face, 12 - levelled));
    floor.at13.emplace_back(benchfloor::qFontOf(face, 13 - levelled));
    floor.raw12.push_back(&benchfloor::rawFaceOf(face, 12 - levelled));
    floor.raw13.push_back(&benchfloor::rawFaceOf(face, 13 - levelled));
}

Floor floorFor(const std::vector<core::Ref<TextPart>> &parts)
{
    Floor floor;
    for (const core::Ref<TextPart> &part : parts)
        addRun(floor, part->fontOfKind()->fontName(), part->contents(), 0);
    return floor;
}

double measureFloor(const Floor &floor, bool large)
{
    double sum = 0;
    const std::vector<QFontMetricsF> &metrics = large ? floor.at13 : floor.at12;
    for (size_t i = 0; i < floor.runs.size(); ++i) {
        const QRectF ink = metrics[i].boundingRect(floor.runs[i]);
        sum += ink.width() + ink.height() + metrics[i].horizontalAdvance(floor.runs[i]);
    }
    return sum;
}

double measureRawFloor(const Floor &floor, bool large)
{
    double sum = 0;
    const std::vector<benchfloor::RawFace *> &faces = large ? floor.raw13 : floor.raw12;
    for (size_t i = 0; i < floor.runs.size(); ++i) {
        double pen = 0;
        QRectF ink;
        faces[i]->measure(floor.runs[i], pen, ink);
        sum += ink.width() + ink.height() + pen;
    }
    return sum;
}

// Microseconds of processor time per pass of each side, the best of several batches timed in
// turns: a stretch of load on a shared machine falls on every side alike.
std::vector<double> bestOfSidesInTurns(const std::vector<std::function<double()>> &sides)
{
    std::vector<double> best(sides.size(), 1e300);
    for (int turn = 0; turn < 9; ++turn)
        for (size_t i = 0; i < sides.size(); ++i) {
            const qint64 start = benchfloor::threadNanoseconds();
            int passes = 0;
            while (benchfloor::threadNanoseconds() - start < 20'000'000) {
                benchmark::DoNotOptimize(sides[i]());
                ++passes;
            }
            best[i] = std::min(best[i],
                               double(benchfloor::threadNanoseconds() - start) / 1000.0 / passes);
        }
    return best;
}

template <class... F> std::array<double, sizeof...(F)> bestInTurns(F... sides)
{
    const std::vector<double> best = bestOfSidesInTurns({[&] { return double(sides()); }...});
    std::array<double, sizeof...(F)> answer{};
    std::copy_n(best.begin(), std::min(best.size(), answer.size()), answer.begin());
    return answer;
}

core::Ref<tessaline::ExpressionPart> rowOf(const QString &mathml)
{
    auto row = core::make<tessaline::ExpressionPart>();
    row->setMathml(mathml);
    return row;
}

// One layout of the whole row at the size: the new size reaches every child, and the row
// lays itself out again.
double layOutRow(tessaline::ExpressionPart &row, float fontSize)
{
    row.setFontSize(fontSize);
    row.invalidateSize();
    const tessaline::FloatSize size = row.size();
    return size.width + size.height;
}

// The parts of a tree: every parent (to lay out again) and every text part (the runs).
struct Tree
{
    core::Ref<tessaline::ExpressionPart> root;
    std::vector<tessaline::ParentPart *> parents; // not owned: the root's tree holds them
    std::vector<TextPart *> texts;                // not owned: the root's tree holds them
    size_t rows = 0;
};

void collect(tessaline::Part &part, Tree &tree)
{
    if (auto *text = dynamic_cast<TextPart *>(&part)) {
        tree.texts.push_back(text);
        return;
    }
    auto *parent = dynamic_cast<tessaline::ParentPart *>(&part);
    if (!parent)
        return;
    tree.parents.push_back(parent);
    if (dynamic_cast<tessaline::ExpressionPart *>(parent))
        ++tree.rows;
    for (const core::Id &child : *parent->parts())
        collect(*static_cast<tessaline::Part *>(child.get()), tree);
}

Tree treeOf(const QString &mathml)
{
    Tree tree;
    tree.root = rowOf(mathml);
    tree.root->useVectorSublines(tree.root->suggestedVectorSublines());
    collect(*tree.root, tree);
    return tree;
}

// One full layout at the size: every part takes the size and lays itself out again.
double layOutTree(const Tree &tree, float fontSize)
{
    tree.root->setFontSize(fontSize);
    for (tessaline::ParentPart *parent : tree.parents)
        parent->invalidateSize();
    const tessaline::FloatSize size = tree.root->size();
    return size.width + size.height;
}

// The floor of a tree: each text part's run at its own size, for both root sizes.
Floor floorForTree(const Tree &tree)
{
    Floor floor;
    for (TextPart *part : tree.texts)
        addRun(floor, part->fontOfKind()->fontName(), part->contents(), 2.0 * part->level());
    return floor;
}

void BM_Read(benchmark::State &state)
{
    const QString &mathml = fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readParts(mathml));
}
BENCHMARK(BM_Read)->Arg(30)->Arg(500);

void BM_ReadQDomDocument(benchmark::State &state)
{
    const QString &mathml = fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readDom(mathml));
}
BENCHMARK(BM_ReadQDomDocument)->Arg(30)->Arg(500);

void BM_TextPartLayout(benchmark::State &state)
{
    const auto parts = textPartsOf(fixture(int(state.range(0))));
    bool large = false;
    for (auto _ : state) {
        large = !large;
        benchmark::DoNotOptimize(layOut(parts, large ? 13.0f : 12.0f));
    }
}
BENCHMARK(BM_TextPartLayout)->Arg(30)->Arg(500);

void BM_RowLayout(benchmark::State &state)
{
    const auto row = rowOf(fixture(int(state.range(0))));
    bool large = false;
    for (auto _ : state) {
        large = !large;
        benchmark::DoNotOptimize(layOutRow(*row, large ? 13.0f : 12.0f));
    }
}
BENCHMARK(BM_RowLayout)->Arg(30)->Arg(500);

void BM_FullLayout(benchmark::State &state)
{
    const Tree tree = treeOf(fullFixture(int(state.range(0))));
    bool large = false;
    for (auto _ : state) {
        large = !large;
        benchmark::DoNotOptimize(layOutTree(tree, large ? 13.0f : 12.0f));
    }
}
BENCHMARK(BM_FullLayout)->Arg(30)->Arg(500);

void BM_FullLayoutFloor(benchmark::State &state)
{
    const Floor floor = floorForTree(treeOf(fullFixture(int(state.range(0)))));
    bool large = false;
    for (auto _ : state) {
        large = !large;
        benchmark::DoNotOptimize(measureFloor(floor, large));
    }
}
BENCHMARK(BM_FullLayoutFloor)->Arg(30)->Arg(500);

void BM_QFontMetricsFloor(benchmark::State &state)
{
    const Floor floor = floorFor(textPartsOf(fixture(int(state.range(0)))));
    bool large = false;
    for (auto _ : state) {
        large = !large;
        benchmark::DoNotOptimize(measureFloor(floor, large));
    }
}
BENCHMARK(BM_QFontMetricsFloor)->Arg(30)->Arg(500);

void BM_ReadGrowing(benchmark::State &state)
{
    const QString mathml = formulaOfTerms(167 * int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readParts(mathml));
    state.SetItemsProcessed(state.iterations() * elementCount(mathml));
}
BENCHMARK(BM_ReadGrowing)->Arg(1)->Arg(64);

void BM_BuildAndFree(benchmark::State &state)
{
    const QString mathml = matrixOfRows(int(state.range(0) / 100));
    for (auto _ : state) {
        auto root = rowOf(mathml);
        benchmark::DoNotOptimize(root.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildAndFree)->Arg(1000)->Arg(100000);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int parts : {30, 500})
        std::printf("fixture of %d parts: %lld parts read, %lld characters\n", parts,
                    static_cast<long long>(readParts(fixture(parts))),
                    static_cast<long long>(fixture(parts).size()));

    // With a filter only the chosen cases run, without the ratios below; --ratios-only runs
    // the ratios alone.
    const QStringList arguments = app.arguments();
    const bool filtered = !arguments.filter(QStringLiteral("--benchmark_filter")).isEmpty();
    if (!arguments.contains(QStringLiteral("--ratios-only"))) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (filtered)
        return 0;

    for (int parts : {30, 500}) {
        const QString &mathml = fixture(parts);
        const auto [reader, dom] =
            bestInTurns([&] { return readParts(mathml); }, [&] { return readDom(mathml); });
        std::printf("reading, %d parts: MathMLParser %.2f us, QDomDocument %.2f us, ratio %.3f "
                    "(target at most 2)\n",
                    parts, reader, dom, reader / dom);

        // Each layout beside both floors, the three timed in turns.
        auto report = [&](const char *what, const Floor &floor, auto layout, const char *extra) {
            bool large = false, floorLarge = false, rawLarge = false;
            const auto [engine, qt, raw] = bestInTurns(
                [&] {
                    large = !large;
                    return layout(large);
                },
                [&] {
                    floorLarge = !floorLarge;
                    return measureFloor(floor, floorLarge);
                },
                [&] {
                    rawLarge = !rawLarge;
                    return measureRawFloor(floor, rawLarge);
                });
            std::printf("%s, %d parts%s: %.2f us, QFontMetricsF %.2f us, ratio %.3f (target at "
                        "most 1); QRawFont %.2f us, ratio %.3f (target at most 1.5)\n",
                        what, parts, extra, engine, qt, engine / qt, raw, engine / raw);
        };

        const auto textParts = textPartsOf(mathml);
        const Floor floor = floorFor(textParts);
        report(
            "text-part layout", floor,
            [&](bool large) { return layOut(textParts, large ? 13.0f : 12.0f); }, "");

        const auto row = rowOf(mathml);
        report(
            "row layout", floor, [&](bool large) { return layOutRow(*row, large ? 13.0f : 12.0f); },
            "");

        const Tree tree = treeOf(fullFixture(parts));
        const QByteArray besides = QStringLiteral(" (%1 besides the rows)")
                                       .arg(tree.parents.size() + tree.texts.size() - tree.rows)
                                       .toUtf8();
        report(
            "full layout", floorForTree(tree),
            [&](bool large) { return layOutTree(tree, large ? 13.0f : 12.0f); },
            besides.constData());
    }

    // Reading as the formula grows: time per element flat, and beside QDomDocument at each
    // size; every size and side timed in turns, the best of several batches of whole reads.
    {
        const std::vector<int> sizes{1, 4, 16, 64};
        std::vector<QString> texts;
        std::vector<std::function<double()>> sides;
        for (int times : sizes)
            texts.push_back(formulaOfTerms(167 * times));
        for (const QString &mathml : texts) {
            sides.push_back([&mathml] { return double(readParts(mathml)); });
            sides.push_back([&mathml] { return double(readDom(mathml)); });
        }
        const std::vector<double> best = bestOfSidesInTurns(sides);
        double fewest = 1e300, most = 0;
        for (size_t k = 0; k < sizes.size(); ++k) {
            const int times = sizes[k];
            const double elements = double(elementCount(texts[k]));
            const double reader = best[2 * k] / elements;
            const double dom = best[2 * k + 1] / elements;
            fewest = std::min(fewest, reader);
            most = std::max(most, reader);
            std::printf("reading %dx (%.0f elements): %.1f ns per element, QDomDocument %.1f ns, "
                        "ratio %.3f (target at most 2)\n",
                        times, elements, reader * 1000, dom * 1000, reader / dom);
        }
        std::printf("reading from 1x to 64x: time per element varies %.3fx (target at most 1.5)\n",
                    most / fewest);
    }

    // Building and freeing a tree as it grows: a matrix of 50 columns, one identifier a cell,
    // read into a root row, then freed with its change notices still pending; the sizes timed
    // in turns, the best of several batches.
    {
        const std::vector<int> sizes{1000, 10000, 100000};
        std::vector<QString> texts;
        std::vector<qsizetype> counts(sizes.size());
        std::vector<double> freeing(sizes.size(), 1e300);
        std::vector<std::function<double()>> sides;
        for (int parts : sizes)
            texts.push_back(matrixOfRows(parts / 100));
        for (size_t k = 0; k < sizes.size(); ++k)
            sides.push_back([&, k] {
                auto root = rowOf(texts[k]);
                counts[k] = partCount(*root);
                const qint64 start = benchfloor::threadNanoseconds();
                root = nullptr;
                freeing[k] =
                    std::min(freeing[k], double(benchfloor::threadNanoseconds() - start) / 1000.0);
                return double(counts[k]);
            });
        const std::vector<double> best = bestOfSidesInTurns(sides);
        double fewest = 1e300, most = 0;
        for (size_t k = 0; k < sizes.size(); ++k) {
            const qsizetype count = counts[k];
            const double free = freeing[k];
            const double perPart = best[k] * 1000 / double(count);
            fewest = std::min(fewest, perPart);
            most = std::max(most, perPart);
            std::printf("building and freeing %lld parts: %.0f ns per part (freeing alone "
                        "%.0f)\n",
                        static_cast<long long>(count), perPart, free * 1000 / double(count));
        }
        std::printf("building and freeing from 1,000 to 100,000 parts: time per part varies "
                    "%.3fx (target at most 1.5)\n",
                    most / fewest);
    }
    return 0;
}
