/*
 * Sends a message to an optional sink, to syslog and to stderr, according to its level and the
 * process-wide flags. The settings share one state object, and the syslog connection is opened by
 * the first write, so the daemon flag has to be set before then to affect the facility.
 */
#include "Log.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <syslog.h>
#include <unistd.h>

namespace core {

namespace {

struct State
{
    QString processName;
    QByteArray ident;
    bool daemon = false;
    bool quiet = false;
    bool opened = false;
    Log::Sink sink = nullptr;
};

State &state()
{
    static State s;
    return s;
}

QString defaultProcessName()
{
    QByteArray exe(4096, '\0');
    // readlink adds no terminator, so just the n bytes it reports are used; an error or an empty
    // result falls through to the fixed name.
    ssize_t n = ::readlink("/proc/self/exe", exe.data(), size_t(exe.size() - 1));
    if (n > 0)
        return QFileInfo(QString::fromLocal8Bit(exe.left(n))).fileName();
    return QStringLiteral("quillary");
}

int priority(Log::Level level)
{
    switch (level) {
    case Log::Level::Debug:
        return LOG_DEBUG;
    case Log::Level::Info:
        return LOG_INFO;
    case Log::Level::Warning:
        return LOG_WARNING;
    case Log::Level::Error:
        return LOG_ERR;
    }
    return LOG_INFO;
}

} // namespace

void Log::setProcessName(const QString &name)
{
    auto &s = state();
    s.processName = name;
    // Closing makes the next write rebuild ident and reopen syslog under the new name.
    if (s.opened) {
        closelog();
        s.opened = false;
    }
}

QString Log::processName()
{
    auto &s = state();
    if (s.processName.isEmpty())
        s.processName = defaultProcessName();
    return s.processName;
}

void Log::setDaemon(bool daemon)
{
    state().daemon = daemon;
}

void Log::setQuiet(bool quiet)
{
    state().quiet = quiet;
}

Log::Sink Log::setSink(Sink sink)
{
    Sink old = state().sink;
    state().sink = sink;
    return old;
}

void Log::write(Level level, const QString &text)
{
    auto &s = state();
    if (s.sink)
        s.sink(level, text);
    QByteArray utf8 = text.toUtf8();
    if (!s.opened) {
        // openlog may keep the pointer it is given, so the bytes live in the state and not in a
        // local.
        s.ident = processName().toUtf8();
        openlog(s.ident.constData(), LOG_PID, s.daemon ? LOG_DAEMON : LOG_USER);
        s.opened = true;
    }
    if (level != Level::Debug)
        syslog(priority(level), "%s", utf8.constData());
    if (!s.daemon && !s.quiet)
        std::fprintf(stderr, "%s[%d]: %s\n", s.ident.constData(), int(getpid()), utf8.constData());
}

} // namespace core
