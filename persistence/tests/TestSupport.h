#pragma once

// Helpers shared by Keelstone's test programs: readable failure output and a capture of
// what the system log receives.

#include <platform/core/Log.h>
#include <platform/core/Object.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}

namespace core {
template <class T>
void PrintTo(const Ref<T> &r, std::ostream *os)
{
    *os << (r ? describe(Id(r)).toStdString() : std::string("nil"));
}
} // namespace core

// Collects the texts written to the system log while it lives (and keeps them off stderr).
class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        _previous = core::Log::setSink([](core::Log::Level, const QString &text) { lines().append(text); });
        core::Log::setQuiet(true);
    }
    ~LogCapture()
    {
        core::Log::setSink(_previous);
        core::Log::setQuiet(false);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    [[nodiscard]] int count(const QString &text) const { return int(lines().count(text)); }
    [[nodiscard]] bool contains(const QString &part) const
    {
        for (const QString &line : lines())
            if (line.contains(part))
                return true;
        return false;
    }

private:
    core::Log::Sink _previous = nullptr;
};
