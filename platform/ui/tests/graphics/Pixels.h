#pragma once

#include <platform/ui/graphics/Font.h>

#include <QColor>
#include <QImage>
#include <QRawFont>
#include <QRect>
#include <QtEndian>

#include <functional>

// The smallest pixel rectangle holding every pixel that the test accepts; null when none.
inline QRect pixelsWhere(const QImage &image, const std::function<bool(QColor)> &test)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Ink on a white or transparent background: anything clearly darker and not transparent.
inline QRect inkOf(const QImage &image)
{
    return pixelsWhere(image, [](QColor c) { return c.alpha() > 96 && c.lightness() < 160; });
}

inline bool near(QColor a, QColor b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Numbers read straight from a face's font tables, to compare the layer's metrics with.
struct FaceTables
{
    explicit FaceTables(const QString &file)
    {
        const QRawFont raw(file, 12, QFont::PreferNoHinting);
        head = raw.fontTable("head");
        hhea = raw.fontTable("hhea");
        os2 = raw.fontTable("OS/2");
    }
    [[nodiscard]] static int s16(const QByteArray &t, int offset)
    {
        return qint16(qFromBigEndian<quint16>(t.constData() + offset));
    }
    [[nodiscard]] int unitsPerEm() const { return qFromBigEndian<quint16>(head.constData() + 18); }
    [[nodiscard]] int ascender() const { return s16(hhea, 4); }
    [[nodiscard]] int descender() const { return s16(hhea, 6); }
    [[nodiscard]] int lineGap() const { return s16(hhea, 8); }
    [[nodiscard]] int os2Version() const { return qFromBigEndian<quint16>(os2.constData()); }
    [[nodiscard]] int capHeight() const { return s16(os2, 88); }

    QByteArray head, hhea, os2;
};
