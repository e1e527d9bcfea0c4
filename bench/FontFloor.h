#pragma once

// The floors the glyph and layout benchmarks measure against, and the best time per pass of
// several timed batches:
//   QFontMetricsF of the same faces that ui::Font draws the formula engine's fonts with, at
//   the same pixel sizes, unhinted and unkerned (Qt shapes each string);
//   a QRawFont loop over the same face files: the glyphs of each run from QRawFont, each
//   glyph's advance and ink box from a cache (filled from QRawFont on first use), the ink
//   boxes united on the pen: the per-glyph work the glyph layer does.
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <unordered_map>

namespace benchfloor {

inline const char *faceFile(const QString &name)
{
    if (name == QLatin1String("Helvetica"))
        return "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (name == QLatin1String("Georgia-Italic"))
        return "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf";
    return "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf";
}

// The face file registered with Qt, then a font that Qt resolves to that face (not to the
// Type 1 file of the same family, which Qt may prefer and which has no font tables).
inline QFont qFontOf(const QString &name, double size)
{
    static QHash<QString, QFont> fonts;
    const QString key = QStringLiteral("%1 %2").arg(name).arg(size);
    auto it = fonts.find(key);
    if (it != fonts.end())
        return *it;
    static QHash<QString, QString> families;
    const QString file = QString::fromLatin1(faceFile(name));
    if (!families.contains(file)) {
        const int id = QFontDatabase::addApplicationFont(file);
        families.insert(file, QFontDatabase::applicationFontFamilies(id).value(0));
    }
    QFont font;
    for (const QString &family : {families.value(file), families.value(file) + " [UKWN]"}) {
        font = QFont(family);
        font.setPixelSize(int(size));
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        font.setItalic(name.contains(QLatin1String("Italic")));
        font.setBold(name.contains(QLatin1String("Bold")));
        if (!QRawFont::fromFont(font).fontTable("hhea").isEmpty())
            break;
        std::fprintf(stderr, "note: Qt resolves \"%s\" to a face without font tables\n",
                     qPrintable(family));
    }
    return *fonts.insert(key, font);
}

// One face file at one pixel size: the glyphs of a run from QRawFont, each glyph's advance
// and ink box from a cache filled from QRawFont on first use.
class RawFace
{
public:
    RawFace(const QString &name, double size)
        : _font(QString::fromLatin1(faceFile(name)), size, QFont::PreferNoHinting)
    {
    }

    struct Metrics
    {
        double advance = 0;
        QRectF ink; // y downward, as QRawFont answers it
    };

    const Metrics &metricsOf(quint32 glyph)
    {
        auto it = _metrics.find(glyph);
        if (it != _metrics.end())
            return it->second;
        QPointF advance;
        _font.advancesForGlyphIndexes(&glyph, &advance, 1);
        return _metrics.emplace(glyph, Metrics{advance.x(), _font.boundingRect(glyph)})
            .first->second;
    }

    // The run's ink boxes united on the pen; the pen moves past the run.
    void measure(QStringView run, double &pen, QRectF &united)
    {
        QVarLengthArray<quint32, 32> glyphs(run.size());
        int count = int(run.size());
        if (!_font.glyphIndexesForChars(run.data(), int(run.size()), glyphs.data(), &count))
            return;
        for (int i = 0; i < count; ++i) {
            const Metrics &m = metricsOf(glyphs[i]);
            if (!m.ink.isEmpty())
                united |= m.ink.translated(pen, 0);
            pen += m.advance;
        }
    }

private:
    QRawFont _font;
    std::unordered_map<quint32, Metrics> _metrics;
};

// The raw face of a font name at a size, made once.
inline RawFace &rawFaceOf(const QString &name, double size)
{
    static QHash<QString, std::shared_ptr<RawFace>> faces;
    const QString key = QStringLiteral("%1 %2").arg(name).arg(size);
    auto it = faces.find(key);
    if (it == faces.end())
        it = faces.insert(key, std::make_shared<RawFace>(name, size));
    return **it;
}

// The calling thread's processor time in nanoseconds: on a machine shared with other work,
// wall time mostly measures the waits for a core.
inline qint64 threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Microseconds of processor time per pass, the best of several timed batches.
template <class F> double microsecondsPerPass(F pass)
{
    double best = 1e300;
    for (int batch = 0; batch < 7; ++batch) {
        const qint64 start = threadNanoseconds();
        int passes = 0;
        while (threadNanoseconds() - start < 30'000'000) {
            benchmark::DoNotOptimize(pass());
            ++passes;
        }
        best = std::min(best, double(threadNanoseconds() - start) / 1000.0 / passes);
    }
    return best;
}

} // namespace benchfloor
