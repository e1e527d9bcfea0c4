#include "RunLoop.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/runtime/Exception.h"
#include "platform/core/runtime/Log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {

CORE_DEFINE_CLASS(RunLoop, Object, "RunLoop") {}

namespace {

using Clock = std::chrono::steady_clock;

struct Request;
// Pending performs by due time, then registration.
using Pending = std::map<std::pair<Clock::time_point, quint64>, std::shared_ptr<Request>>;

struct Request
{
    Id target;
    Selector selector;
    Id argument;
    std::function<void()> action;
    QStringList modes;
    Clock::time_point due;
    quint64 seq = 0;
    bool done = false;
    Pending::iterator self; // its place in the pending list while it is pending
};

bool isCommonMode(const QString &mode)
{
    return mode == DefaultRunLoopMode || mode == ModalPanelRunLoopMode ||
           mode == EventTrackingRunLoopMode;
}

bool eligible(const Request &r, const QString &mode)
{
    for (const QString &m : r.modes)
        if (m == mode || (m == RunLoopCommonModes && isCommonMode(mode)))
            return true;
    return false;
}

Clock::time_point dueAfter(double delay, double scale)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(std::max(0.0, delay) * scale));
}

struct ModeEntry
{
    quint64 id;
    QString mode;
    QEventLoop *modalLoop; // not owned: the loop lives on the stack of runModal()
};

} // namespace

// Qt does not let a timer fire again while its own timeout is being handled, so a
// nested loop started by a perform needs another timer: the loop keeps a small pool
// and arms one that is not firing.
struct RunLoop::TimerSlot
{
    QTimer timer;
    bool firing = false;
};

struct RunLoop::Impl
{
    // Pending performs in order, and by target, so that cancelling costs what the target
    // has pending, not what the loop holds. Each request knows its place in the list, so
    // taking it out needs no search.
    Pending pending;
    std::unordered_multimap<const Object *, Request *> byTarget; // not owned: `pending` holds them
    quint64 nextSeq = 1;
    std::vector<std::unique_ptr<TimerSlot>> timers;
    TimerSlot *armed = nullptr; // owned by `timers`
    Clock::time_point armedDue; // what the armed timer waits for
    std::vector<ModeEntry> modes;
    quint64 nextModeId = 1;
    ExceptionHandler handler;
    double delayScale = 1.0;

    void add(std::shared_ptr<Request> r)
    {
        byTarget.emplace(r->target.get(), r.get());
        Request *raw = r.get();
        raw->self = pending.emplace_hint(pending.end(), Pending::key_type{raw->due, raw->seq},
                                         std::move(r));
    }

    // Takes the request out of both indexes; the caller holds it while it matters.
    void remove(const Request &r)
    {
        auto [first, last] = byTarget.equal_range(r.target.get());
        for (auto it = first; it != last; ++it) {
            if (it->second == &r) {
                byTarget.erase(it);
                break;
            }
        }
        pending.erase(r.self);
    }

    // Cancels the target's pending performs that `matches` accepts.
    template <class Matches> void cancel(const Object *target, Matches matches)
    {
        QVarLengthArray<std::shared_ptr<Request>, 4> gone;
        auto [first, last] = byTarget.equal_range(target);
        for (auto it = first; it != last; ++it)
            if (matches(*it->second))
                gone.push_back(it->second->self->second);
        for (const auto &r : gone) {
            r->done = true;
            remove(*r);
        }
        // `gone` releases the targets when it goes, after the indexes are consistent again.
    }
};

RunLoop::RunLoop() : d(std::make_unique<Impl>()) {}

RunLoop::~RunLoop() = default;

RunLoop *RunLoop::currentRunLoop()
{
    // Never destroyed: pending performs may hold objects whose destructors need the
    // rest of the process, and Qt timers must not outlive the application object.
    static RunLoop *loop = [] {
        auto *l = new RunLoop();
        l->retain();
        return l;
    }();
    return loop;
}

QString RunLoop::currentMode() const
{
    return d->modes.empty() ? DefaultRunLoopMode : d->modes.back().mode;
}

quint64 RunLoop::pushMode(const QString &mode, QEventLoop *modalLoop)
{
    CORE_ASSERT(!mode.isEmpty() && mode != RunLoopCommonModes);
    quint64 id = d->nextModeId++;
    d->modes.push_back({id, mode, modalLoop});
    reschedule();
    return id;
}

void RunLoop::popMode(quint64 id)
{
    std::erase_if(d->modes, [id](const ModeEntry &e) { return e.id == id; });
    reschedule();
}

namespace {
struct ModeGuard
{
    std::function<void()> pop;
    ~ModeGuard() { pop(); }
};
} // namespace

bool RunLoop::runModeBeforeDate(const QString &mode, QDeadlineTimer limit)
{
    quint64 id = pushMode(mode, nullptr);
    ModeGuard guard{[this, id] { popMode(id); }};
    if (limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return true;
    }
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    if (!limit.isForever())
        wake.start(std::chrono::milliseconds(limit.remainingTime()));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

void RunLoop::runUntilDate(QDeadlineTimer limit)
{
    do
        runModeBeforeDate(DefaultRunLoopMode, limit);
    while (!limit.hasExpired());
}

bool RunLoop::runUntil(const std::function<bool()> &done, QDeadlineTimer limit, const QString &mode)
{
    quint64 id = pushMode(mode, nullptr);
    ModeGuard guard{[this, id] { popMode(id); }};
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    if (!limit.isForever())
        wake.start(std::chrono::milliseconds(std::max<qint64>(0, limit.remainingTime())));
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

int RunLoop::runModal(const QString &mode)
{
    QEventLoop loop;
    quint64 id = pushMode(mode, &loop);
    ModeGuard guard{[this, id] { popMode(id); }};
    return loop.exec();
}

void RunLoop::stopModalWithCode(int code)
{
    for (auto it = d->modes.rbegin(); it != d->modes.rend(); ++it) {
        if (it->modalLoop) {
            it->modalLoop->exit(code);
            // A stopped loop is no modal session any more, even before exec() returns.
            it->modalLoop = nullptr;
            return;
        }
    }
    Log::warning(QStringLiteral("stopModal without a modal session"));
}

int RunLoop::modalDepth() const
{
    return int(std::count_if(d->modes.begin(), d->modes.end(),
                             [](const ModeEntry &e) { return e.modalLoop != nullptr; }));
}

RunLoop::ModeScope::ModeScope(const QString &mode) : _id(currentRunLoop()->pushMode(mode, nullptr))
{
}

RunLoop::ModeScope::~ModeScope()
{
    currentRunLoop()->popMode(_id);
}

void RunLoop::performSelectorTargetArgumentAfterDelay(Selector selector, const Id &target,
                                                      const Id &argument, double delay,
                                                      const QStringList &modes)
{
    CORE_ASSERT(target);
    CORE_ASSERT(!selector.isNull());
    auto r = std::make_shared<Request>();
    r->target = target;
    r->selector = selector;
    r->argument = argument;
    r->modes = modes;
    r->due = dueAfter(delay, d->delayScale);
    r->seq = d->nextSeq++;
    d->add(std::move(r));
    reschedule();
}

void RunLoop::performAfterDelay(const Id &target, double delay, std::function<void()> action,
                                const QStringList &modes, Selector tag)
{
    CORE_ASSERT(action != nullptr);
    auto r = std::make_shared<Request>();
    r->target = target;
    r->selector = tag;
    r->action = std::move(action);
    r->modes = modes;
    r->due = dueAfter(delay, d->delayScale);
    r->seq = d->nextSeq++;
    d->add(std::move(r));
    reschedule();
}

void RunLoop::cancelPerformsWithTarget(const Object *target)
{
    if (!target)
        return;
    d->cancel(target, [](const Request &) { return true; });
    reschedule();
}

void RunLoop::cancelPerformsWithTargetSelectorArgument(const Object *target, Selector selector,
                                                       const Object *argument)
{
    if (!target)
        return;
    d->cancel(target, [&](const Request &r) {
        return r.selector == selector && core::isEqual(r.argument.get(), argument);
    });
    reschedule();
}

qsizetype RunLoop::pendingPerformCount() const
{
    return qsizetype(d->pending.size());
}

bool RunLoop::hasDuePerforms() const
{
    const auto now = Clock::now();
    const QString mode = currentMode();
    for (const auto &[key, r] : d->pending) {
        if (r->due > now)
            return false;
        if (eligible(*r, mode))
            return true;
    }
    return false;
}

void RunLoop::setDelayScale(double factor)
{
    CORE_ASSERT(factor > 0);
    d->delayScale = factor;
}

double RunLoop::delayScale() const
{
    return d->delayScale;
}

void RunLoop::reschedule()
{
    const QString mode = currentMode();
    const Request *first = nullptr;
    for (const auto &[key, r] : d->pending) {
        if (eligible(*r, mode)) {
            first = r.get();
            break;
        }
    }
    if (!first) {
        if (d->armed) {
            d->armed->timer.stop();
            d->armed = nullptr;
        }
        return;
    }
    // Armed for this time or sooner already: a perform added behind the first, or the first
    // cancelled, changes nothing (a timer that fires early finds nothing due and re-arms).
    if (d->armed && d->armed->timer.isActive() && d->armedDue <= first->due)
        return;
    auto wait = first->due - Clock::now();
    auto ms = std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    if (!d->armed) {
        for (auto &t : d->timers) {
            if (!t->firing) {
                d->armed = t.get();
                break;
            }
        }
        if (!d->armed) {
            auto t = std::make_unique<TimerSlot>();
            t->timer.setSingleShot(true);
            t->timer.setTimerType(Qt::PreciseTimer);
            TimerSlot *raw = t.get();
            QObject::connect(&t->timer, &QTimer::timeout, [this, raw] { fire(raw); });
            d->timers.push_back(std::move(t));
            d->armed = raw;
        }
    }
    d->armed->timer.start(std::chrono::milliseconds(ms));
    d->armedDue = first->due;
}

void RunLoop::fire(TimerSlot *slot)
{
    slot->firing = true;
    if (d->armed == slot)
        d->armed = nullptr;
    runDuePerforms();
    slot->firing = false;
    reschedule();
}

void RunLoop::runDuePerforms()
{
    const auto now = Clock::now();
    const quint64 limit = d->nextSeq;
    const QString mode = currentMode();
    std::vector<std::shared_ptr<Request>> batch;
    for (const auto &[key, r] : d->pending) {
        if (r->due > now)
            break;
        if (r->seq < limit && eligible(*r, mode))
            batch.push_back(r);
    }
    for (auto &r : batch) {
        // An earlier perform of the batch may have cancelled this one, or a nested
        // loop may have run it already or be in another mode now.
        if (r->done || !eligible(*r, currentMode()))
            continue;
        r->done = true;
        d->remove(*r);
        callProtected([&r] {
            if (r->action) {
                r->action();
            } else if (r->selector.argumentCount() == 0) {
                r->target->perform(r->selector);
            } else {
                Argument arg(r->argument);
                r->target->perform(r->selector, std::span<const Argument>(&arg, 1));
            }
        });
        r.reset(); // lets go of target and argument now, not at the end of the batch
    }
}

void RunLoop::callProtected(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        if (d->handler) {
            try {
                d->handler(e);
            } catch (...) {
                Log::error(QStringLiteral("exception in the uncaught-exception handler"));
            }
        } else if (auto *ex = dynamic_cast<const Exception *>(&e)) {
            Log::error(QStringLiteral("Uncaught exception %1: %2").arg(ex->name(), ex->reason()));
        } else {
            Log::error(
                QStringLiteral("Uncaught exception: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
}

RunLoop::ExceptionHandler RunLoop::setUncaughtExceptionHandler(ExceptionHandler handler)
{
    return std::exchange(d->handler, std::move(handler));
}

void performSelectorWithObjectAfterDelay(const Id &target, Selector selector, const Id &argument,
                                         double delay)
{
    RunLoop::currentRunLoop()->performSelectorTargetArgumentAfterDelay(selector, target, argument,
                                                                       delay);
}

void performSelectorWithObjectAfterDelayInModes(const Id &target, Selector selector,
                                                const Id &argument, double delay,
                                                const QStringList &modes)
{
    RunLoop::currentRunLoop()->performSelectorTargetArgumentAfterDelay(selector, target, argument,
                                                                       delay, modes);
}

void cancelPreviousPerformRequestsWithTarget(const Object *target)
{
    RunLoop::currentRunLoop()->cancelPerformsWithTarget(target);
}

void cancelPreviousPerformRequestsWithTargetSelectorObject(const Object *target, Selector selector,
                                                           const Object *argument)
{
    RunLoop::currentRunLoop()->cancelPerformsWithTargetSelectorArgument(target, selector, argument);
}

} // namespace core
