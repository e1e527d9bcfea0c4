// The glyph layer against the floor: the text runs of a formula of about 30 parts and of one
// of about 500 parts (identifiers, numbers, operators and function names in the fonts the
// formula engine chooses) are measured through ui::Font (glyphs per character with font
// repair, ink boxes, advances, boxes united), beside QFontMetricsF boundingRect and
// horizontalAdvance of the same strings in the same faces at the same pixel sizes, and
// beside a QRawFont loop over the same face files (glyphs from QRawFont, advances and ink
// boxes from a cache). With warm caches the glyph layer is to take at most half the
// QFontMetricsF floor's time; the first, cold pass is printed without a target.
#include "FontFloor.h"

#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GlyphGenerator.h>

#include <QFontMetricsF>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

struct Run
{
    const char *font;
    double size;
    QString text;
};

// f(x) = ∫_0^∞ e^{−x²} sin(2πx) dx + a_n x^n − v·w log 3.14159
std::vector<Run> smallFormula()
{
    return {
        {"Georgia-Italic", 12, "f"},
        {"Helvetica", 12, "("},
        {"Georgia-Italic", 12, "x"},
        {"Helvetica", 12, ")"},
        {"Helvetica", 12, "="},
        {"Helvetica", 10, "0"},
        {"Helvetica", 10, "\u221E"},
        {"Georgia-Italic", 12, "e"},
        {"Helvetica", 10, "\u2212"},
        {"Georgia-Italic", 10, "x"},
        {"Helvetica", 8, "2"},
        {"Helvetica", 12, "sin"},
        {"Helvetica", 12, "("},
        {"Helvetica", 12, "2"},
        {"Georgia-Italic", 12, "\u03C0"},
        {"Georgia-Italic", 12, "x"},
        {"Helvetica", 12, ")"},
        {"Georgia-Italic", 12, "d"},
        {"Georgia-Italic", 12, "x"},
        {"Helvetica", 12, "+"},
        {"Georgia-Italic", 12, "a"},
        {"Georgia-Italic", 10, "n"},
        {"Georgia-Italic", 12, "x"},
        {"Georgia-Italic", 10, "n"},
        {"Helvetica", 12, "\u2212"},
        {"Georgia-BoldItalic", 12, "v"},
        {"Helvetica", 12, "\u00B7"},
        {"Georgia-BoldItalic", 12, "w"},
        {"Helvetica", 12, "log"},
        {"Helvetica", 12, "3.14159"},
    };
}

// About 500 parts of the same kinds, at the three sizes of nested levels, in a fixed order.
std::vector<Run> largeFormula()
{
    const std::vector<Run> identifiers = {
        {"Georgia-Italic", 0, "x"},      {"Georgia-Italic", 0, "y"},
        {"Georgia-Italic", 0, "z"},      {"Georgia-Italic", 0, "\u03B1"},
        {"Georgia-Italic", 0, "\u03B2"}, {"Georgia-Italic", 0, "k"},
        {"Georgia-Italic", 0, "g"},      {"Georgia-BoldItalic", 0, "u"},
        {"Georgia-Italic", 0, "\u03C6"}, {"Georgia-Italic", 0, "Re"},
    };
    const std::vector<Run> others = {
        {"Helvetica", 0, "+"},      {"Helvetica", 0, "\u2212"}, {"Helvetica", 0, "="},
        {"Helvetica", 0, "("},      {"Helvetica", 0, ")"},      {"Helvetica", 0, "cos"},
        {"Helvetica", 0, "exp"},    {"Helvetica", 0, "12"},     {"Helvetica", 0, "0.5"},
        {"Helvetica", 0, "\u2264"}, {"Helvetica", 0, "1024"},   {"Helvetica", 0, "arctan"},
    };
    const double sizes[3] = {12, 10, 8};
    std::vector<Run> runs;
    unsigned state = 12345;
    for (int i = 0; i < 500; ++i) {
        state = state * 1103515245u + 12345u;
        const std::vector<Run> &pool = (i % 2 == 0) ? identifiers : others;
        Run r = pool[(state >> 8) % pool.size()];
        r.size = sizes[(state >> 20) % 3];
        runs.push_back(r);
    }
    return runs;
}

// The glyph layer's measure of a run list: the union of the ink boxes on their pens.
double measureGlyphLayer(const std::vector<Run> &runs)
{
    double checksum = 0;
    double pen = 0;
    core::Rect united;
    for (const Run &run : runs) {
        const core::Ref<ui::Font> font =
            ui::Font::fontWithNameSize(QString::fromLatin1(run.font), run.size);
        for (const ui::GeneratedGlyph &g : ui::GlyphGenerator::glyphsForString(run.text, font)) {
            united = united.unionRect(g.font->boundingRectForGlyph(g.glyph).offsetBy(pen, 0));
            pen += g.font->advancementForGlyph(g.glyph).width;
        }
    }
    checksum += united.size.width + united.size.height + pen;
    return checksum;
}

// The floors: QFontMetricsF of the same faces, the same strings; and the raw faces.
struct Floor
{
    std::vector<QFontMetricsF> metrics;     // one per run
    std::vector<benchfloor::RawFace *> raw; // not owned: rawFaceOf keeps them
};

Floor floorFor(const std::vector<Run> &runs)
{
    Floor f;
    for (const Run &r : runs) {
        f.metrics.emplace_back(benchfloor::qFontOf(QString::fromLatin1(r.font), r.size));
        f.raw.push_back(&benchfloor::rawFaceOf(QString::fromLatin1(r.font), r.size));
    }
    return f;
}

double measureFloor(const std::vector<Run> &runs, const Floor &floor)
{
    double pen = 0;
    QRectF united;
    for (size_t i = 0; i < runs.size(); ++i) {
        const QFontMetricsF &m = floor.metrics[i];
        united |= m.boundingRect(runs[i].text).translated(pen, 0);
        pen += m.horizontalAdvance(runs[i].text);
    }
    return united.width() + united.height() + pen;
}

double measureRawFloor(const std::vector<Run> &runs, const Floor &floor)
{
    double pen = 0;
    QRectF united;
    for (size_t i = 0; i < runs.size(); ++i)
        floor.raw[i]->measure(runs[i].text, pen, united);
    return united.width() + united.height() + pen;
}

const std::vector<Run> &runList(int parts)
{
    static const std::vector<Run> small = smallFormula();
    static const std::vector<Run> large = largeFormula();
    return parts == 30 ? small : large;
}

void BM_GlyphLayer(benchmark::State &state)
{
    const std::vector<Run> &runs = runList(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(measureGlyphLayer(runs));
}
BENCHMARK(BM_GlyphLayer)->Arg(30)->Arg(500);

void BM_QFontMetricsFloor(benchmark::State &state)
{
    const std::vector<Run> &runs = runList(int(state.range(0)));
    const Floor floor = floorFor(runs);
    for (auto _ : state)
        benchmark::DoNotOptimize(measureFloor(runs, floor));
}
BENCHMARK(BM_QFontMetricsFloor)->Arg(30)->Arg(500);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // The cold pass: faces loaded, nothing cached yet.
    for (int parts : {30, 500}) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(measureGlyphLayer(runList(parts)));
        std::printf("cold pass, %d parts: %.1f us (no target)\n", parts,
                    double(clock.nsecsElapsed()) / 1000.0);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (int parts : {30, 500}) {
        const std::vector<Run> &runs = runList(parts);
        const Floor floor = floorFor(runs);
        const double glyphs =
            benchfloor::microsecondsPerPass([&] { return measureGlyphLayer(runs); });
        const double qt =
            benchfloor::microsecondsPerPass([&] { return measureFloor(runs, floor); });
        const double raw =
            benchfloor::microsecondsPerPass([&] { return measureRawFloor(runs, floor); });
        std::printf("warm, %d parts: glyph layer %.2f us, QFontMetricsF %.2f us, ratio %.3f "
                    "(target at most 0.5); QRawFont %.2f us, ratio %.3f\n",
                    parts, glyphs, qt, glyphs / qt, raw, glyphs / raw);
    }
    return 0;
}
