#pragma once

#include "platform/core/CoreExport.h"

#include <QByteArrayView>
#include <QStringView>

#include <cstring>

// The character classes and the string and data writers of the property-list text
// form, shared by the general writer and the fast writers of other layers. Out is any
// buffer with `char *claim(qsizetype n)` that appends n bytes and answers where.
namespace core::plist {

struct CORE_EXPORT CharTables
{
    bool bare[256] = {};  // unquoted strings: A-Z a-z 0-9 _ $ . / : -
    bool space[256] = {}; // blanks between items (and inside data)
    signed char hex[256] = {};
    char hexPairs[256][2] = {};
    constexpr CharTables()
    {
        const char *digits = "0123456789abcdef";
        for (int c = 0; c < 256; ++c) {
            hex[c] = -1;
            hexPairs[c][0] = digits[c >> 4];
            hexPairs[c][1] = digits[c & 15];
        }
        for (int c = 'A'; c <= 'Z'; ++c)
            bare[c] = true;
        for (int c = 'a'; c <= 'z'; ++c)
            bare[c] = true;
        for (int c = '0'; c <= '9'; ++c) {
            bare[c] = true;
            hex[c] = static_cast<signed char>(c - '0');
        }
        for (char c : {'_', '$', '.', '/', ':', '-'})
            bare[static_cast<unsigned char>(c)] = true;
        for (char c : {' ', '\t', '\n', '\r', '\f', '\v'})
            space[static_cast<unsigned char>(c)] = true;
        for (int c = 0; c < 6; ++c) {
            hex['a' + c] = static_cast<signed char>(10 + c);
            hex['A' + c] = static_cast<signed char>(10 + c);
        }
    }
};
inline constexpr CharTables Tables;

inline bool isBareByte(char c)
{
    return Tables.bare[static_cast<unsigned char>(c)];
}

inline bool isBare(char16_t c)
{
    return c < 256 && Tables.bare[c];
}

// Bare when non-empty, made of bare characters and not starting like a comment ("//",
// "/*", which would read back as one); otherwise quoted, escaping \" \\ \n \t \r and
// every other control or non-ASCII character as \U with four lower-case hex digits.
template <class Out> void writeString(Out &out, QStringView s)
{
    bool bare = !s.isEmpty();
    bool plain = true; // quotable without escapes
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        if (!isBare(c))
            bare = false;
        if (c < 0x20 || c >= 0x7F || c == u'"' || c == u'\\') {
            plain = false;
            break;
        }
    }
    if (bare && s.size() >= 2 && s[0] == u'/' && (s[1] == u'/' || s[1] == u'*'))
        bare = false;
    if (bare || plain) {
        char *d = out.claim(s.size() + (bare ? 0 : 2));
        if (!bare)
            *d++ = '"';
        for (QChar c : s)
            *d++ = char(c.unicode());
        if (!bare)
            *d = '"';
        return;
    }
    *out.claim(1) = '"';
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        char escape = 0;
        switch (c) {
        case u'"':
            escape = '"';
            break;
        case u'\\':
            escape = '\\';
            break;
        case u'\n':
            escape = 'n';
            break;
        case u'\t':
            escape = 't';
            break;
        case u'\r':
            escape = 'r';
            break;
        default:
            break;
        }
        if (escape) {
            char *d = out.claim(2);
            d[0] = '\\';
            d[1] = escape;
        } else if (c < 0x20 || c >= 0x7F) {
            char *d = out.claim(6);
            d[0] = '\\';
            d[1] = 'U';
            std::memcpy(d + 2, Tables.hexPairs[c >> 8], 2);
            std::memcpy(d + 4, Tables.hexPairs[c & 0xFF], 2);
        } else {
            *out.claim(1) = char(c);
        }
    }
    *out.claim(1) = '"';
}

// "<0a1b2c3d 4e>": lower-case hex, a blank after every four bytes.
template <class Out> void writeData(Out &out, QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    char *d = out.claim(2 + 2 * n + (n > 0 ? (n - 1) / 4 : 0));
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    *d++ = '<';
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && i % 4 == 0)
            *d++ = ' ';
        std::memcpy(d, Tables.hexPairs[b[i]], 2);
        d += 2;
    }
    *d = '>';
}

} // namespace core::plist
