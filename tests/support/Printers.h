#pragma once

// Readable failure output for every test program: texts in double quotes, bytes as text
// with escapes for what is not printable ASCII, objects by their description.
#include <platform/core/runtime/Object.h>

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Bytes are mostly text (archives, property lists, encodings of a text): printable ASCII
// stands as it is, every other byte as \xHH, so that both texts and binary stay legible.
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : b) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    *os << out << '"';
}

namespace core {
template <class T> void PrintTo(const Ref<T> &r, std::ostream *os)
{
    *os << (r ? describe(Id(r)).toStdString() : std::string("nil"));
}
} // namespace core

// EXPECT_PRED_FORMAT2(sameObjects, a, b): equal by the objects' own isEqual.
inline ::testing::AssertionResult sameObjects(const char *ea, const char *eb, const core::Id &a,
                                              const core::Id &b)
{
    if (core::isEqual(a, b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ea << " is " << core::describe(a).toStdString() << ", "
                                         << eb << " is " << core::describe(b).toStdString();
}
