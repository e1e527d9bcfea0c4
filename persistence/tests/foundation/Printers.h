/*
 * Gives GoogleTest printers for Qt texts, byte arrays and object references, and a predicate that
 * compares two objects and describes both when they differ.
 */
#pragma once

#include <platform/core/Object.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

// Readable failure messages for texts and objects.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toUtf8().constData() << '"';
}

// Bytes appear as spaced hex, so 0x01 0xff prints as <01 ff> and unprintable data stays legible.
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '<' << b.toHex(' ').constData() << '>';
}

namespace core {
// GoogleTest finds printers through the argument's namespace, so this one must stay inside core.
template <class T> void PrintTo(const Ref<T> &o, std::ostream *os)
{
    *os << describe(o.get()).toUtf8().constData();
}
} // namespace core

#include <gtest/gtest.h>

// EXPECT_PRED_FORMAT2(sameObjects, a, b): equal by the objects' own isEqual.
inline ::testing::AssertionResult sameObjects(const char *ea, const char *eb, const core::Id &a,
                                              const core::Id &b)
{
    // Compares by value, so two distinct objects with equal contents pass.
    if (core::isEqual(a, b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << ea << " is " << core::describe(a).toUtf8().constData() << ", " << eb << " is "
           << core::describe(b).toUtf8().constData();
}
