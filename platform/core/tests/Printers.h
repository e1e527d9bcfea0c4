#pragma once

#include <platform/core/Object.h>

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable failure output for our texts and objects.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}

namespace core {
template <class T> void PrintTo(const Ref<T> &r, std::ostream *os)
{
    *os << (r ? describe(Id(r)).toStdString() : std::string("nil"));
}
} // namespace core
