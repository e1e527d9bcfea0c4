#pragma once

#include "platform/core/CoreExport.h"

#include <QString>

namespace core {

// The system log: syslog with the process name, and stderr unless the process is a
// daemon. Never pass a password, a digest or a connection dictionary holding one.
class CORE_EXPORT Log
{
public:
    enum class Level
    {
        Debug,
        Info,
        Warning,
        Error
    };

    static void setProcessName(const QString &name);
    [[nodiscard]] static QString processName();
    // Daemons write to syslog only.
    static void setDaemon(bool daemon);
    // Silences stderr (tests that provoke errors on purpose); syslog still gets them.
    static void setQuiet(bool quiet);

    static void write(Level level, const QString &text);
    static void debug(const QString &text) { write(Level::Debug, text); }
    static void info(const QString &text) { write(Level::Info, text); }
    static void warning(const QString &text) { write(Level::Warning, text); }
    static void error(const QString &text) { write(Level::Error, text); }

    // Tests capture what was logged.
    using Sink = void (*)(Level, const QString &);
    static Sink setSink(Sink sink);
};

} // namespace core
