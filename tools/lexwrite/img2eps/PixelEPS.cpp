/*
 * Writes an image as EPS text without any outside program. The image is flattened to 8-bit RGB,
 * its samples are gathered row by row from the top, as one byte per pixel when all is grey and
 * three otherwise, and they are packed by run length and then by ASCII85. The PostScript around
 * the data undoes this in the opposite order, ASCII85Decode first and RunLengthDecode second, so
 * the encoders and the filter chain must change together.
 */
#include "PixelEPS.h"

#include <QPainter>

namespace img2eps {

namespace {

// PostScript's RunLengthDecode form: a length byte n below 128 copies the next n + 1 bytes, one
// above 128 repeats the next byte 257 - n times, and 128 ends the data.
QByteArray runLengthEncoded(const QByteArray &bytes)
{
    QByteArray out;
    // Enough for data without repeats: 300 such bytes become stretches of 128, 128 and 44, which
    // take 3 length bytes, 300 data bytes and the end byte, 304 in all, and 300 + 2 + 2 is
    // reserved.
    out.reserve(bytes.size() + bytes.size() / 128 + 2);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype run = 1;
        // The cap of 128 gives the length byte 257 - 128 = 129 at the least, which keeps 128 free
        // as the end mark.
        while (i + run < n && run < 128 && p[i + run] == p[i])
            ++run;
        if (run >= 2) {
            out.append(char(257 - run));
            out.append(char(p[i]));
            i += run;
            continue;
        }
        // A literal stretch up to the next repeat of at least three bytes.
        qsizetype literal = 1;
        // A pair inside a stretch stays literal, as a run of its own would save nothing. "abbc"
        // becomes the length byte 3 and its four bytes, while "abbb" becomes 0, "a", 254, "b".
        while (i + literal < n && literal < 128 &&
               !(i + literal + 2 < n && p[i + literal] == p[i + literal + 1] &&
                 p[i + literal] == p[i + literal + 2]))
            ++literal;
        out.append(char(literal - 1));
        out.append(reinterpret_cast<const char *>(p + i), literal);
        i += literal;
    }
    out.append(char(128));
    return out;
}

// ASCII85 in lines of at most 76 characters, ended by "~>". No line starts with "%", so no
// line of the data reads as a document structuring comment.
QByteArray ascii85(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 5 / 4 + bytes.size() / 60 + 8);
    qsizetype column = 0;
    const auto put = [&](char c) {
        // The decoder skips white space, so the added space leaves the data unchanged.
        if (column == 0 && c == '%') {
            out.append(' ');
            ++column;
        }
        out.append(c);
        if (++column >= 76) {
            out.append('\n');
            column = 0;
        }
    };
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; i += 4) {
        // A last group of k bytes is filled up with zeros and written as k + 1 digits, from which
        // the decoder knows its length. The single byte 0x41 gives 0x41000000, whose first two
        // digits are 20 and 75, written "5l".
        const qsizetype k = std::min<qsizetype>(4, n - i);
        quint32 value = 0;
        for (qsizetype j = 0; j < 4; ++j)
            value = (value << 8) | (j < k ? p[i + j] : 0u);
        // The short form "z" stands for four zero bytes, so a shorter group of zeros is written
        // out in digits: one zero byte gives "!!".
        if (k == 4 && value == 0) {
            put('z');
            continue;
        }
        char digits[5];
        for (int j = 4; j >= 0; --j) {
            digits[j] = char('!' + value % 85);
            value /= 85;
        }
        for (qsizetype j = 0; j <= k; ++j)
            put(digits[j]);
    }
    out.append("~>\n");
    return out;
}

} // namespace

QByteArray encapsulatedPostScriptOfImage(const QImage &image)
{
    if (image.isNull())
        return {};
    QImage flat(image.size(), QImage::Format_RGB888);
    if (image.hasAlphaChannel()) {
        // A new QImage has undefined pixels, and the painter blends over what is there, so white
        // must be in place before drawing.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    } else {
        flat = image.convertToFormat(QImage::Format_RGB888);
    }
    const bool grey = flat.allGray();
    const int width = flat.width();
    const int height = flat.height();
    const int components = grey ? 1 : 3;
    QByteArray samples;
    samples.reserve(qsizetype(width) * height * components);
    // Rows are copied one by one because QImage pads each to a multiple of four bytes: a width of
    // 5 uses 15 bytes of 16, and the padding must not reach the samples.
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const char *>(flat.constScanLine(y));
        if (!grey) {
            samples.append(line, qsizetype(width) * 3);
            continue;
        }
        for (int x = 0; x < width; ++x)
            samples.append(line[3 * x]);
    }

    const QByteArray size = QByteArray::number(width) + ' ' + QByteArray::number(height);
    // The scale makes the unit square as large as the bounding box. The image matrix turns the
    // rows over, since PostScript counts upwards: at y = 1 it gives -height + height = 0, the
    // first row. The data has to follow "image" directly, because the filters read on from the
    // current file.
    QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: img2eps\n%%BoundingBox: 0 0 " + size +
                     "\n%%HiResBoundingBox: 0 0 " + size +
                     "\n%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\nsave\n" +
                     (grey ? "/DeviceGray" : "/DeviceRGB") + " setcolorspace\n" + size +
                     " scale\n<< /ImageType 1 /Width " + QByteArray::number(width) + " /Height " +
                     QByteArray::number(height) + " /BitsPerComponent 8\n   /Decode [" +
                     (grey ? "0 1" : "0 1 0 1 0 1") + "] /ImageMatrix [" +
                     QByteArray::number(width) + " 0 0 -" + QByteArray::number(height) + " 0 " +
                     QByteArray::number(height) +
                     "]\n   /DataSource currentfile /ASCII85Decode filter /RunLengthDecode "
                     "filter >>\nimage\n";
    eps += ascii85(runLengthEncoded(samples));
    eps += "restore\nshowpage\n%%Trailer\n%%EOF\n";
    return eps;
}

} // namespace img2eps
