/*
 * Converts bibliography text to file bytes and back. Writing prefers the default C encoding and
 * turns to UTF-8 when a character does not fit; reading looks for a byte order mark, then for
 * valid UTF-8, and otherwise takes Latin-1.
 */
#include "BibtexEncoding.h"

#include <platform/core/values/Encoding.h>

#include <QStringDecoder>

#include <algorithm>

namespace quillary {

QByteArray bibtexFileData(const QString &text)
{
    const core::StringEncoding latin = core::defaultCStringEncoding();
    if (core::canBeConvertedToEncoding(text, latin))
        return core::encodeText(text, latin).value().bytes;
    return text.toUtf8();
}

QString bibtexFileText(QByteArrayView data)
{
    const auto begins = [&](std::initializer_list<unsigned char> mark) {
        return data.size() >= qsizetype(mark.size()) &&
               std::equal(mark.begin(), mark.end(),
                          reinterpret_cast<const unsigned char *>(data.data()));
    };
    if (begins({0xFF, 0xFE}) || begins({0xFE, 0xFF})) {
        const bool little = begins({0xFF, 0xFE});
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        // Skips the mark and drops an odd last byte: of 7 bytes, 5 follow the mark and 4 are
        // decoded.
        return decoder.decode(data.sliced(2, (data.size() - 2) & ~qsizetype(1)));
    }
    if (begins({0xEF, 0xBB, 0xBF}))
        return QString::fromUtf8(data.sliced(3));
    const bool ascii = std::all_of(data.begin(), data.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The bytes C3 A9 are valid UTF-8 and give one "é"; a lone E9 is not, and becomes "é" through
    // Latin-1.
    if (!ascii && core::isValidUtf8(data))
        return QString::fromUtf8(data);
    return QString::fromLatin1(data);
}

} // namespace quillary
