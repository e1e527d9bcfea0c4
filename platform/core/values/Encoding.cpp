/*
 * Converts text to bytes and back in the encodings of StringEncoding, and checks UTF-8. decodeText
 * and encodeText are the main entry points; each switches on the encoding and reports failure
 * through its Result. NEXTSTEP bytes are read through a 128-slot table, and written through a
 * reverse hash built from that table on first use. Decoding fails instead of substituting
 * characters, while encoding may write '?' if the caller allows it.
 */
#include "Encoding.h"

#include <QHash>

#include <cstring>

namespace core {

int hexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Letters continue after the ten digits: 'c' - 'a' is 2, plus 10 gives 12.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// Upper half of the NEXTSTEP character set; the lower half is ASCII.
constexpr char16_t NextStepHigh[128] = {
    0x00A0, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C7, // 0x80
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // 0x88
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D9, // 0x90
    0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00B5, 0x00D7, 0x00F7, // 0x98
    0x00A9, 0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7, // 0xA0
    0x00A4, 0x2019, 0x201C, 0x00AB, 0x2039, 0x203A, 0xFB01, 0xFB02, // 0xA8
    0x00AE, 0x2013, 0x2020, 0x2021, 0x00B7, 0x00A6, 0x00B6, 0x2022, // 0xB0
    0x201A, 0x201E, 0x201D, 0x00BB, 0x2026, 0x2030, 0x00AC, 0x00BF, // 0xB8
    0x00B9, 0x02CB, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, // 0xC0
    0x00A8, 0x00B2, 0x02DA, 0x00B8, 0x00B3, 0x02DD, 0x02DB, 0x02C7, // 0xC8
    0x2014, 0x00B1, 0x00BC, 0x00BD, 0x00BE, 0x00E0, 0x00E1, 0x00E2, // 0xD0
    0x00E3, 0x00E4, 0x00E5, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, // 0xD8
    0x00EC, 0x00C6, 0x00ED, 0x00AA, 0x00EE, 0x00EF, 0x00F0, 0x00F1, // 0xE0
    0x0141, 0x00D8, 0x0152, 0x00BA, 0x00F2, 0x00F3, 0x00F4, 0x00F5, // 0xE8
    0x00F6, 0x00E6, 0x00F9, 0x00FA, 0x00FB, 0x0131, 0x00FC, 0x00FD, // 0xF0
    0x0142, 0x00F8, 0x0153, 0x00DF, 0x00FE, 0x00FF, 0x0000, 0x0000, // 0xF8
};

const QHash<char16_t, unsigned char> &nextStepReverse()
{
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe.
    static const QHash<char16_t, unsigned char> table = [] {
        QHash<char16_t, unsigned char> t;
        // Slot i stands for byte 0x80 + i: slot 1 holds U+00C0, which therefore maps back to 0x81.
        // Zero slots mark unassigned bytes and are left out.
        for (int i = 0; i < 128; ++i)
            if (NextStepHigh[i])
                t.insert(NextStepHigh[i], static_cast<unsigned char>(0x80 + i));
        return t;
    }();
    return table;
}

Error failAt(const char *what, qsizetype offset)
{
    return fail(QStringLiteral("%1 at byte %2").arg(QLatin1StringView(what)).arg(offset));
}

// Reads plain ASCII and the two escapes in one pass; an error carries the offset of the offending
// byte or of the backslash that starts a bad escape.
Result<QString> decodeNonLossy(QByteArrayView bytes)
{
    // Each UTF-16 unit written uses up one, two or six input bytes, so the input length is always
    // enough room. The excess is cut off by truncate at the end.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    qsizetype n = 0;
    const char *p = bytes.data();
    const qsizetype len = bytes.size();
    for (qsizetype i = 0; i < len; ++i) {
        auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80)
            return failAt("byte above 0x7F", i);
        if (c != '\\') {
            d[n++] = c;
            continue;
        }
        if (i + 1 < len && p[i + 1] == '\\') {
            d[n++] = u'\\';
            ++i;
            continue;
        }
        // The escape occupies positions i to i + 5, so the last of them must still lie inside the
        // input.
        if (i + 5 < len && p[i + 1] == 'u') {
            int v = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                int h = hexDigitValue(p[i + k]);
                ok = h >= 0;
                // Builds the unit digit by digit: "00e9" gives 0, 0, 14, then 14 * 16 + 9 = 233,
                // which is U+00E9. After a bad digit ok is false and v is not used.
                v = v * 16 + h;
            }
            if (ok) {
                d[n++] = char16_t(v);
                // Skips five bytes; the loop's own ++i makes up the sixth.
                i += 5;
                continue;
            }
        }
        // Reached by a backslash at the end of the input, before any other letter, or with missing
        // or bad hex digits.
        return failAt("malformed escape", i);
    }
    out.truncate(n);
    return out;
}

} // namespace

StringEncoding defaultCStringEncoding()
{
    return StringEncoding::ISOLatin1;
}

char16_t nextStepToUnicode(unsigned char byte)
{
    // The table covers only the upper half, hence the shift: byte 0x81 reads slot 1.
    return byte < 0x80 ? char16_t(byte) : NextStepHigh[byte - 0x80];
}

int unicodeToNextStep(char16_t c)
{
    // ASCII maps to itself and is not in the reverse table, so it must be answered before the
    // lookup.
    if (c < 0x80)
        return c;
    auto it = nextStepReverse().constFind(c);
    return it == nextStepReverse().constEnd() ? -1 : int(it.value());
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            quint64 w;
            // memcpy lets the eight bytes be read at any alignment. The mask tests the top bit of
            // every byte, so the machine's byte order does not matter.
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        // Bounds for the second byte only. Some lead bytes narrow them below; later bytes need
        // just the 10xxxxxx pattern.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong forms of ASCII, so two-byte sequences begin at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // E0 followed by less than A0 would spell a character below U+0800, which fits in two
            // bytes. ED followed by more than 9F would reach U+D800.
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            // F0 followed by less than 90 would stay below U+10000, and F4 followed by more than
            // 8F would pass U+10FFFF.
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte. With n = 3, a three-byte lead at i =
        // 1 would need index 3 and is refused before anything is read past the end.
        if (i + extra >= n)
            return false;
        unsigned char c1 = p[i + 1];
        if (c1 < lo || c1 > hi)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

Result<QString> decodeText(QByteArrayView bytes, StringEncoding encoding)
{
    switch (encoding) {
    case StringEncoding::UTF8: {
        // QString::fromUtf8 replaces malformed input silently, so validity has to be settled
        // before it is called.
        if (!isValidUtf8(bytes))
            return fail(QStringLiteral("invalid UTF-8"));
        // QString::fromUtf8 drops a leading byte-order mark; keep it as a character.
        if (bytes.size() >= 3 && bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)))
            return QString(QChar(0xFEFF)) + QString::fromUtf8(bytes.sliced(3));
        return QString::fromUtf8(bytes);
    }
    case StringEncoding::ASCII:
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (static_cast<unsigned char>(bytes[i]) >= 0x80)
                return failAt("byte above 0x7F", i);
        return QString::fromLatin1(bytes);
    case StringEncoding::ISOLatin1:
        return QString::fromLatin1(bytes);
    case StringEncoding::NEXTSTEP: {
        QString out(bytes.size(), Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(out.data());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            char16_t c = nextStepToUnicode(static_cast<unsigned char>(bytes[i]));
            // Zero from the table means unassigned, but byte 0 is itself a valid NUL; only a
            // nonzero byte giving zero is an error.
            if (c == 0 && bytes[i] != 0)
                return failAt("unassigned NEXTSTEP byte", i);
            d[i] = c;
        }
        return out;
    }
    case StringEncoding::NonLossyASCII:
        return decodeNonLossy(bytes);
    }
    return fail(QStringLiteral("unknown encoding"));
}

Result<EncodedText> encodeText(QStringView text, StringEncoding encoding, bool allowLossy)
{
    EncodedText r;
    // Only builds the error. The index counts UTF-16 units and the code has at least four hex
    // digits: U+00E9 at index 3 reads "U+00e9 at 3".
    auto lossyAt = [&](qsizetype i) -> Error {
        return fail(QStringLiteral("character U+%1 at %2 cannot be encoded")
                        .arg(int(text[i].unicode()), 4, 16, QLatin1Char('0'))
                        .arg(i));
    };
    switch (encoding) {
    case StringEncoding::UTF8: {
        // A first scan looks for a surrogate without its partner. Text without one is converted
        // directly, and the repairing copy below is made only when needed.
        bool lone = false;
        for (qsizetype i = 0; i < text.size() && !lone; ++i) {
            QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                lone = true;
        }
        if (!lone) {
            r.bytes = text.toUtf8();
            return r;
        }
        QString fixed;
        fixed.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                fixed.append(c);
                // Both halves are copied together and the index moves past the second, so it is
                // not taken for a lone one.
                fixed.append(text[++i]);
            } else if (c.isSurrogate()) {
                if (!allowLossy)
                    return lossyAt(i);
                fixed.append(u'?');
                r.lossy = true;
            } else {
                fixed.append(c);
            }
        }
        r.bytes = fixed.toUtf8();
        return r;
    }
    case StringEncoding::ASCII:
    case StringEncoding::ISOLatin1:
    case StringEncoding::NEXTSTEP: {
        // One byte per UTF-16 unit is the upper limit here; d marks how much is really used.
        r.bytes.resize(text.size());
        char *d = r.bytes.data();
        for (qsizetype i = 0; i < text.size(); ++i) {
            char16_t c = text[i].unicode();
            int b = -1;
            if (encoding == StringEncoding::ASCII)
                b = c < 0x80 ? c : -1;
            else if (encoding == StringEncoding::ISOLatin1)
                b = c < 0x100 ? c : -1;
            else
                b = unicodeToNextStep(c);
            if (b < 0) {
                if (!allowLossy)
                    return lossyAt(i);
                r.lossy = true;
                b = '?';
                // A surrogate pair is one character: one '?'.
                if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                    text[i + 1].isLowSurrogate())
                    ++i;
            }
            *d++ = char(b);
        }
        // A replaced pair leaves the output shorter than the text: "a", a surrogate pair and "b"
        // are four units but give the three bytes "a?b".
        r.bytes.truncate(d - r.bytes.data());
        return r;
    }
    case StringEncoding::NonLossyASCII: {
        static const char hex[] = "0123456789abcdef";
        // The extra 16 is only initial room for escapes; append grows the array when there are
        // more.
        r.bytes.reserve(text.size() + 16);
        for (QChar qc : text) {
            char16_t c = qc.unicode();
            if (c == u'\\') {
                r.bytes.append("\\\\", 2);
            } else if (c < 0x80) {
                r.bytes.append(char(c));
            } else {
                // Four bits per digit, highest first: U+20AC gives 2, 0, a, c and is written as a
                // backslash followed by "u20ac".
                char e[6] = {
                    '\\',       'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15],
                    hex[c & 15]};
                r.bytes.append(e, 6);
            }
        }
        return r;
    }
    }
    return fail(QStringLiteral("unknown encoding"));
}

bool canBeConvertedToEncoding(QStringView text, StringEncoding encoding)
{
    // With allowLossy false, one character that does not fit fails the whole conversion, so
    // success means the encoding holds the entire text.
    return encodeText(text, encoding, false).ok();
}

} // namespace core
