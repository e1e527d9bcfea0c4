#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace core {

// The text encodings the system names, with the platform's numbers (they appear in
// stored settings).
enum class StringEncoding
{
    ASCII = 1,
    NEXTSTEP = 2,
    UTF8 = 4,
    ISOLatin1 = 5,
    // Seven-bit ASCII where a backslash is written "\\" and every UTF-16 unit from
    // 0x80 up (each half of a surrogate pair too) as "\u" and four lower-case hex
    // digits. Reading accepts exactly these two escapes (hex digits of either case).
    NonLossyASCII = 7,
};

// The one-byte encoding of C strings: ISO Latin-1 on Linux.
[[nodiscard]] CORE_EXPORT StringEncoding defaultCStringEncoding();

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
[[nodiscard]] CORE_EXPORT bool isValidUtf8(QByteArrayView bytes);
// The value of one hexadecimal digit, or -1.
[[nodiscard]] CORE_EXPORT int hexDigitValue(char c) noexcept;

// Bytes to text. Fails, never substituting a replacement character, on invalid UTF-8,
// on bytes above 0x7F in ASCII, on the two unassigned NEXTSTEP bytes 0xFE and 0xFF,
// and on a malformed escape in NonLossyASCII. A UTF-8 byte-order mark is kept as
// U+FEFF, so that decoding gives back every encoded text.
[[nodiscard]] CORE_EXPORT Result<QString> decodeText(QByteArrayView bytes, StringEncoding encoding);

struct CORE_EXPORT EncodedText
{
    QByteArray bytes;
    bool lossy = false; // some characters were replaced by '?'
};

// Text to bytes. A character the encoding cannot hold (or a lone surrogate for UTF-8)
// fails the conversion, unless allowLossy: then it becomes '?' and `lossy` is set.
// UTF-8 and NonLossyASCII hold every text.
[[nodiscard]] CORE_EXPORT Result<EncodedText> encodeText(QStringView text, StringEncoding encoding,
                                                         bool allowLossy = false);
[[nodiscard]] CORE_EXPORT bool canBeConvertedToEncoding(QStringView text, StringEncoding encoding);

// The character of a NEXTSTEP byte (0 for the two unassigned bytes), and the byte of a
// character (-1 when the set has none).
[[nodiscard]] CORE_EXPORT char16_t nextStepToUnicode(unsigned char byte);
[[nodiscard]] CORE_EXPORT int unicodeToNextStep(char16_t c);

} // namespace core
