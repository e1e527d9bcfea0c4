#pragma once

// What the job windows' tests share: a job window whose job the test gives, the test tool
// ("Testtool" of the test program's bundle), ports the system handed out, and waiting for the
// log.
#include <app/application/AppStrings.h>
#include <app/jobs/SubprocessController.h>
#include <app/testing/AppTesting.h>

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Socket.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <vector>

namespace jobstesting {

// A job window whose job dictionary is the test's, answered anew (a copy) for each call.
class TestJobController : public quillary::SubprocessController
{
    CORE_OBJECT(TestJobController)
public:
    core::Ref<core::Dictionary> userInfo() override
    {
        ++userInfoCalls;
        return job ? core::cast<core::Dictionary>(job->copy()) : nullptr;
    }
    void set(const QString &key, const QString &value)
    {
        job->setObjectForKey(core::str(value), key);
    }
    void setAction(const QString &action) { set(QStringLiteral("testAction"), action); }

    core::Ref<core::MutableDictionary> job = core::MutableDictionary::with();
    int userInfoCalls = 0;
};

inline const QString JobWindow = QStringLiteral("QuillaryTestJobWindow");

// A shown job window of the test tool with the action; nil when the window cannot be built.
inline core::Ref<TestJobController>
openJobWindow(const QString &action, const QString &resource = QStringLiteral("Testtool"))
{
    apptesting::startApplication();
    auto window = core::make<TestJobController>();
    if (!window->initWithNibNamed(JobWindow))
        return {};
    window->set(QStringLiteral("processResource"), resource);
    window->setAction(action);
    window->showMainWin();
    return window;
}

// Runs the loop until `done`, for at most two minutes (the tool is a process of its own).
inline bool waitUntil(const std::function<bool()> &done)
{
    return apptesting::waitFor(done, 120);
}

inline QString logOf(const quillary::SubprocessController &window)
{
    return window.textView()->string();
}

inline QString doneText()
{
    return u'\n' + quillary::localizedString(QStringLiteral("Done"));
}

// Whether the process has ended (gone, or a zombie waiting to be reaped).
inline bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// Listening sockets on loopback ports the test holds, so that the job's search must pass them.
struct HeldPorts
{
    std::vector<core::Ref<core::FileHandle>> sockets;
    int first = 0;
};

// `count` consecutive ports held, the first from the system, and the port after them free
// when asked for (bound and let go again at once).
inline HeldPorts holdPorts(int count, bool nextFree = true)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        HeldPorts held;
        auto first = core::Socket::listenOnLoopback(0);
        if (!first)
            continue;
        held.first = core::Socket::localAddress(*first)->port;
        held.sockets.push_back(*first);
        bool all = held.first + count + 1 <= 0xFFFF;
        for (int i = 1; i < count && all; ++i) {
            auto next = core::Socket::listenOnLoopback(quint16(held.first + i));
            all = bool(next);
            if (next)
                held.sockets.push_back(*next);
        }
        if (all && nextFree)
            all = bool(core::Socket::listenOnLoopback(quint16(held.first + count)));
        if (all)
            return held;
    }
    return {};
}

// Moves the port search for the scope.
class PortRange
{
public:
    PortRange(int first, int last)
        : _first(quillary::SubprocessController::firstPort()),
          _last(quillary::SubprocessController::lastPort())
    {
        quillary::SubprocessController::firstPort() = first;
        quillary::SubprocessController::lastPort() = last;
    }
    ~PortRange()
    {
        quillary::SubprocessController::firstPort() = _first;
        quillary::SubprocessController::lastPort() = _last;
    }
    PortRange(const PortRange &) = delete;
    PortRange &operator=(const PortRange &) = delete;

private:
    int _first, _last;
};

// A port the system found free (and that is free again).
inline int freePort()
{
    auto socket = core::Socket::listenOnLoopback(0);
    return socket ? core::Socket::localAddress(*socket)->port : 0;
}

} // namespace jobstesting
