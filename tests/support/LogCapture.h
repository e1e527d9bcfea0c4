#pragma once

// Collects what the system log receives while it lives and keeps it off stderr (syslog
// still gets it). Captures nest: the innermost one collects, and each hands the log back
// to the one around it.
#include <platform/core/runtime/Log.h>

#include <QString>
#include <QStringList>

class LogCapture
{
public:
    LogCapture() : _outer(current())
    {
        current() = this;
        _previousSink = core::Log::setSink(&LogCapture::take);
        core::Log::setQuiet(true);
    }
    ~LogCapture()
    {
        core::Log::setSink(_previousSink);
        current() = _outer;
        core::Log::setQuiet(_outer != nullptr);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The texts logged, in order.
    [[nodiscard]] const QStringList &lines() const { return _lines; }
    // How many lines are exactly the text.
    [[nodiscard]] int count(const QString &text) const { return int(_lines.count(text)); }
    // Whether some line starts with the text.
    [[nodiscard]] bool hasLineStartingWith(const QString &start) const
    {
        for (const QString &line : _lines)
            if (line.startsWith(start))
                return true;
        return false;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void take(core::Log::Level, const QString &text)
    {
        if (LogCapture *c = current())
            c->_lines.append(text);
    }

    LogCapture *_outer;
    core::Log::Sink _previousSink = nullptr;
    QStringList _lines;
};
