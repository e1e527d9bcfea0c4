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

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '<' << b.toHex(' ').constData() << '>';
}

namespace core {
template <class T>
void PrintTo(const Ref<T> &o, std::ostream *os)
{
    *os << describe(o.get()).toUtf8().constData();
}
} // namespace core
