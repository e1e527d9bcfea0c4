#pragma once

// The floor the glyph and layout benchmarks measure against: QFont of the same faces that
// ui::Font draws the formula engine's fonts with, at the same pixel sizes, unhinted and
// unkerned, and the best time per pass of several timed batches.
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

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

// Microseconds per pass, the best of several timed batches.
template <class F> double microsecondsPerPass(F pass)
{
    double best = 1e300;
    for (int batch = 0; batch < 7; ++batch) {
        QElapsedTimer clock;
        clock.start();
        int passes = 0;
        while (clock.nsecsElapsed() < 30'000'000) {
            benchmark::DoNotOptimize(pass());
            ++passes;
        }
        best = std::min(best, double(clock.nsecsElapsed()) / 1000.0 / passes);
    }
    return best;
}

} // namespace benchfloor
