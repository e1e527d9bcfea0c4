/*
 * Hides a text behind a password and writes the result in letters and digits, and reverses both.
 * encodedString appends the checksum, turns the text into ASCII bytes, adds the password bytes and
 * spells the outcome as text; decodedString undoes these steps in the opposite order, so a change
 * to one side needs the matching change on the other. The checksum is tested last, and a failing
 * step ends the call with nothing.
 */
#include "FBStringCoder.h"

#include <platform/core/values/Encoding.h>
#include <platform/core/values/String.h>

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
// Together with the letters the ranges cover 0 to 255 without gap or overlap, so each byte has one
// spelling. None may exceed 52 values, the number of codes letterForCode can write. The index is
// the digit in the text, so reordering entries would make existing texts decode differently.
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

// The password as NeXTSTEP bytes, one per UTF-16 unit; what the set cannot hold becomes '?'.
QByteArray passwordKey(const QString &password)
{
    auto key = core::encodeText(password, core::StringEncoding::NEXTSTEP, true);
    return key ? key->bytes : QByteArray();
}

std::optional<QByteArray> mixWithPassword(const QByteArray &bytes, const QString &password,
                                          int sign)
{
    if (bytes.isEmpty() || password.isEmpty())
        return std::nullopt;
    const QByteArray key = passwordKey(password);
    // Also keeps the modulo below from dividing by zero when the password could not be encoded.
    if (key.isEmpty())
        return std::nullopt;
    QByteArray out = bytes;
    // The key repeats over the bytes, and sums wrap at 256 so that decoding is exact: 250 with key
    // byte 65 gives 315, kept as 59; on the way back, 59 - 65 = -6 becomes 250.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char((quint8(out[i]) + sign * quint8(key[i % key.size()])) & 0xFF);
    return out;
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
    // "AB" sums to 131, which as a signed byte is -125, so stringPlusCheckSum gives "AB_-125".
    return int(qint8(quint8(sum)));
}

QString FBStringCoder::stringPlusCheckSum(const QString &s)
{
    return s + QLatin1Char('_') + QString::number(checkSum(s));
}

std::optional<QString> FBStringCoder::stringMinusCheckSum(const QString &s)
{
    // Splitting at every underscore and joining all but the last piece keeps the underscores
    // inside the text itself.
    QStringList pieces = s.split(u'_');
    const long long expected = core::String(pieces.takeLast()).longLongValue();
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
        // Byte 200 lies in class 4, 25 above its start 175, and becomes "4Z". Digit bytes are
        // spelled this way too ('5' is byte 53, so "1B"), which keeps a digit in the output
        // unambiguous.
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
    auto encoded = core::encodeText(s, core::defaultCStringEncoding());
    if (!encoded)
        return std::nullopt;
    const QByteArray &text = encoded->bytes;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '5') {
            out.append(c);
            continue;
        }
        if (i + 1 >= text.size())
            break; // a class digit with nothing after it
        const int code = codeForLetter(text[i + 1]);
        const ByteClass &k = byteClasses[size_t(c - '0')];
        // Refuses pairs the encoder cannot write: "1Z" would be 52 + 25 = 77, past the end of
        // class 1 at 64.
        if (code < 0 || k.first + code > k.last)
            return std::nullopt;
        out.append(char(k.first + code));
        ++i;
    }
    return out;
}

std::optional<QByteArray> FBStringCoder::encodeData(const QByteArray &bytes,
                                                    const QString &password)
{
    return mixWithPassword(bytes, password, +1);
}

std::optional<QByteArray> FBStringCoder::decodeData(const QByteArray &bytes,
                                                    const QString &password)
{
    return mixWithPassword(bytes, password, -1);
}

std::optional<QString> FBStringCoder::encodedString(const QString &s, const QString &password)
{
    // Even an empty text becomes "_0" here, so encodeData does not fail for want of bytes.
    auto ascii = core::encodeText(stringPlusCheckSum(s), core::StringEncoding::NonLossyASCII);
    if (!ascii)
        return std::nullopt;
    std::optional<QByteArray> coded = encodeData(ascii->bytes, password);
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
    // A wrong password mostly gives bytes that are no non-lossy ASCII at all.
    auto text = core::decodeText(*plain, core::StringEncoding::NonLossyASCII);
    if (!text)
        return std::nullopt;
    return stringMinusCheckSum(text.value());
}

} // namespace keelstone
