#include "FBStringCoder.h"

#include <QStringList>

#include <array>

namespace keelstone {

namespace {

// The six classes of bytes that are not ASCII letters: consecutive values, at most 52 each,
// numbered in ascending order of their values.
struct ByteClass
{
    int first;
    int last;
};
constexpr std::array<ByteClass, 6> byteClasses = {{
    {0, 51},
    {52, 64},   // up to the byte before 'A'
    {91, 96},   // between 'Z' and 'a'
    {123, 174}, // after 'z'
    {175, 226},
    {227, 255},
}};

bool isLetterByte(int b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The upper half of the NeXTSTEP character set (0x80 to 0xFF); 0 marks an unused position.
constexpr std::array<char16_t, 128> nextStepUpperHalf = {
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

// The password as NeXTSTEP bytes, one per UTF-16 unit; what the set cannot hold becomes '?'.
QByteArray passwordKey(const QString &password)
{
    QByteArray key;
    key.reserve(password.size());
    for (QChar c : password) {
        char16_t u = c.unicode();
        if (u < 0x80) {
            key.append(char(u));
            continue;
        }
        char byte = '?';
        for (size_t i = 0; i < nextStepUpperHalf.size(); ++i) {
            if (nextStepUpperHalf[i] == u) {
                byte = char(0x80 + i);
                break;
            }
        }
        key.append(byte);
    }
    return key;
}

std::optional<QByteArray> mixWithPassword(const QByteArray &bytes, const QString &password, int sign)
{
    if (bytes.isEmpty() || password.isEmpty())
        return std::nullopt;
    const QByteArray key = passwordKey(password);
    QByteArray out = bytes;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char((quint8(out[i]) + sign * quint8(key[i % key.size()])) & 0xFF);
    return out;
}

// ASCII text in which a backslash is doubled and every other character outside ASCII is
// written as "\u" and four hexadecimal digits of its UTF-16 unit.
QByteArray nonLossyAscii(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (QChar c : s) {
        char16_t u = c.unicode();
        if (u == u'\\')
            out.append("\\\\");
        else if (u < 0x80)
            out.append(char(u));
        else
            out.append("\\u").append(QByteArray::number(u, 16).rightJustified(4, '0'));
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The reverse of nonLossyAscii; also reads three octal digits after a backslash. Nothing
// for bytes outside ASCII or a broken escape (a wrong password usually makes both).
std::optional<QString> fromNonLossyAscii(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        if (quint8(b) >= 0x80)
            return std::nullopt;
        if (b != '\\') {
            out.append(QLatin1Char(b));
            continue;
        }
        if (i + 1 >= bytes.size())
            return std::nullopt;
        const char e = bytes[i + 1];
        if (e == '\\') {
            out.append(u'\\');
            i += 1;
        } else if (e == 'u' || e == 'U') {
            if (i + 5 >= bytes.size())
                return std::nullopt;
            int v = 0;
            for (int k = 2; k < 6; ++k) {
                int h = hexValue(bytes[i + k]);
                if (h < 0)
                    return std::nullopt;
                v = v * 16 + h;
            }
            out.append(QChar(char16_t(v)));
            i += 5;
        } else if (e >= '0' && e <= '7') {
            if (i + 3 >= bytes.size())
                return std::nullopt;
            int v = 0;
            for (int k = 1; k < 4; ++k) {
                char o = bytes[i + k];
                if (o < '0' || o > '7')
                    return std::nullopt;
                v = v * 8 + (o - '0');
            }
            out.append(QChar(char16_t(v)));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The platform's reading of an integer: leading blanks, a sign, then digits; 0 when none.
long long leadingInteger(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    qsizetype start = i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        ++i;
    bool ok = false;
    long long v = QStringView(s).mid(start, i - start).toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

char letterForCode(unsigned char code)
{
    if (code < 26)
        return char('A' + code);
    if (code < 52)
        return char('a' + code - 26);
    return '\0';
}

int codeForLetter(char letter)
{
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a' + 26;
    return -1;
}

int FBStringCoder::checkSum(const QString &s)
{
    unsigned sum = 0;
    for (QChar c : s)
        sum = (sum + c.unicode()) & 0xFF;
    return int(qint8(quint8(sum)));
}

QString FBStringCoder::stringPlusCheckSum(const QString &s)
{
    return s + QLatin1Char('_') + QString::number(checkSum(s));
}

std::optional<QString> FBStringCoder::stringMinusCheckSum(const QString &s)
{
    QStringList pieces = s.split(u'_');
    const long long expected = leadingInteger(pieces.takeLast());
    const QString text = pieces.join(u'_');
    if (checkSum(text) != expected)
        return std::nullopt;
    return text;
}

QString FBStringCoder::stringRepresentationFromData(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const int b = quint8(c);
        if (isLetterByte(b)) {
            out.append(QLatin1Char(c));
            continue;
        }
        for (size_t k = 0; k < byteClasses.size(); ++k) {
            if (b >= byteClasses[k].first && b <= byteClasses[k].last) {
                out.append(QLatin1Char(char('0' + k)));
                out.append(QLatin1Char(letterForCode(quint8(b - byteClasses[k].first))));
                break;
            }
        }
    }
    return out;
}

std::optional<QByteArray> FBStringCoder::dataFromStringRepresentation(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u > 0xFF)
            return std::nullopt;
        if (u < u'0' || u > u'5') {
            out.append(char(u));
            continue;
        }
        if (i + 1 >= s.size())
            break; // a class digit with nothing after it
        const char16_t next = s[i + 1].unicode();
        const int code = next < 0x80 ? codeForLetter(char(next)) : -1;
        const ByteClass &k = byteClasses[size_t(u - u'0')];
        if (code < 0 || k.first + code > k.last)
            return std::nullopt;
        out.append(char(k.first + code));
        ++i;
    }
    return out;
}

std::optional<QByteArray> FBStringCoder::encodeData(const QByteArray &bytes, const QString &password)
{
    return mixWithPassword(bytes, password, +1);
}

std::optional<QByteArray> FBStringCoder::decodeData(const QByteArray &bytes, const QString &password)
{
    return mixWithPassword(bytes, password, -1);
}

std::optional<QString> FBStringCoder::encodedString(const QString &s, const QString &password)
{
    std::optional<QByteArray> coded = encodeData(nonLossyAscii(stringPlusCheckSum(s)), password);
    if (!coded)
        return std::nullopt;
    return stringRepresentationFromData(*coded);
}

std::optional<QString> FBStringCoder::decodedString(const QString &s, const QString &password)
{
    std::optional<QByteArray> bytes = dataFromStringRepresentation(s);
    if (!bytes)
        return std::nullopt;
    std::optional<QByteArray> plain = decodeData(*bytes, password);
    if (!plain)
        return std::nullopt;
    std::optional<QString> text = fromNonLossyAscii(*plain);
    if (!text)
        return std::nullopt;
    return stringMinusCheckSum(*text);
}

} // namespace keelstone
