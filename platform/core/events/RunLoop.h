#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QEventLoop;

namespace core {

// Run-loop modes. A perform or a background completion registered for the default mode
// waits while the loop runs in another mode (a modal panel, a held mouse button) and
// runs once it is back in the default mode. The common modes stand for all three.
inline const QString DefaultRunLoopMode = QStringLiteral("NSDefaultRunLoopMode");
inline const QString ModalPanelRunLoopMode = QStringLiteral("NSModalPanelRunLoopMode");
inline const QString EventTrackingRunLoopMode = QStringLiteral("NSEventTrackingRunLoopMode");
inline const QString RunLoopCommonModes = QStringLiteral("NSRunLoopCommonModes");

// What runModal() answers after stopModal() and abortModal().
inline constexpr int ModalResponseStop = -1000;
inline constexpr int ModalResponseAbort = -1001;

// The run loop of the main thread, over Qt's event loop. It adds delayed performs
// (a delay of 0.0 s runs after the current event, never during the current call),
// cancellation per target, and modes: Qt's own loop (QCoreApplication::exec) counts as
// the default mode; the loop is in another mode while runModal(), runModeBeforeDate() or
// a ModeScope says so. Performs run in the order of their due time, equal times in the
// order of registration. A perform keeps its target and argument alive until it has run
// or is cancelled. An exception that escapes a perform or a background completion never
// crosses Qt's event delivery: it goes to the uncaught-exception handler (by default the
// system log).
class CORE_EXPORT RunLoop : public Object
{
    CORE_OBJECT(RunLoop)
public:
    using ExceptionHandler = std::function<void(const std::exception &)>;

    ~RunLoop() override;

    // The loop of the main thread (the only thread the system runs on).
    static RunLoop *currentRunLoop();
    static RunLoop *mainRunLoop() { return currentRunLoop(); }

    // The mode the loop runs in now.
    [[nodiscard]] QString currentMode() const;

    // Runs the loop once in the mode: handles what is ready, waiting for something to
    // come until the limit, then returns. Always answers true.
    bool runModeBeforeDate(const QString &mode, QDeadlineTimer limit);
    // Runs the loop in the default mode until the limit.
    void runUntilDate(QDeadlineTimer limit);
    // Runs the loop in the mode until `done` answers true or the limit passes; answers
    // what `done` answers last. Tests and blocking helpers wait on events with it.
    bool runUntil(const std::function<bool()> &done, QDeadlineTimer limit,
                  const QString &mode = DefaultRunLoopMode);

    // A nested loop in the mode (a modal panel by default) until stopModal(),
    // stopModalWithCode() or abortModal() ends the innermost one; answers its code.
    int runModal(const QString &mode = ModalPanelRunLoopMode);
    void stopModal() { stopModalWithCode(ModalResponseStop); }
    void abortModal() { stopModalWithCode(ModalResponseAbort); }
    void stopModalWithCode(int code);
    // Number of modal loops running now.
    [[nodiscard]] int modalDepth() const;

    // The loop counts as running in `mode` for the scope's life, without a nested loop
    // (the interface layer marks a held mouse button with the event-tracking mode).
    class ModeScope
    {
    public:
        explicit ModeScope(const QString &mode);
        ~ModeScope();
        ModeScope(const ModeScope &) = delete;
        ModeScope &operator=(const ModeScope &) = delete;

    private:
        quint64 _id;
    };

    // Delayed performs. The selector form sends `selector` to the target, with the
    // argument when the selector takes one. The callable form may carry a tag, which the
    // cancellation by selector matches (with a nil argument). Negative delays count as 0.
    void performSelectorTargetArgumentAfterDelay(Selector selector, const Id &target,
                                                 const Id &argument, double delay,
                                                 const QStringList &modes = {DefaultRunLoopMode});
    void performAfterDelay(const Id &target, double delay, std::function<void()> action,
                           const QStringList &modes = {DefaultRunLoopMode}, Selector tag = {});
    // Cancels the target's pending performs (all of them, or those of the selector and an
    // equal argument) and lets go of their targets and arguments.
    void cancelPerformsWithTarget(const Object *target);
    void cancelPerformsWithTargetSelectorArgument(const Object *target, Selector selector,
                                                  const Object *argument);
    [[nodiscard]] qsizetype pendingPerformCount() const;
    // Whether a perform that may run in the current mode is due now (a 0.0 s perform
    // waiting for the loop, among others).
    [[nodiscard]] bool hasDuePerforms() const;

    // Tests only: every delay given from now on is multiplied by the factor (1.0 by
    // default), so that a 1.0 s perform comes sooner; the order of performs stays.
    void setDelayScale(double factor);
    [[nodiscard]] double delayScale() const;

    // Runs `fn`, handing an escaping exception to the uncaught-exception handler.
    void callProtected(const std::function<void()> &fn);
    ExceptionHandler setUncaughtExceptionHandler(ExceptionHandler handler);

private:
    RunLoop();
    quint64 pushMode(const QString &mode, QEventLoop *modalLoop);
    void popMode(quint64 id);
    void reschedule();
    struct TimerSlot;
    void fire(TimerSlot *slot);
    void runDuePerforms();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The platform's perform and cancel operations of every object, on the current run loop.
CORE_EXPORT void performSelectorWithObjectAfterDelay(const Id &target, Selector selector,
                                                     const Id &argument, double delay);
CORE_EXPORT void performSelectorWithObjectAfterDelayInModes(const Id &target, Selector selector,
                                                            const Id &argument, double delay,
                                                            const QStringList &modes);
CORE_EXPORT void cancelPreviousPerformRequestsWithTarget(const Object *target);
CORE_EXPORT void cancelPreviousPerformRequestsWithTargetSelectorObject(const Object *target,
                                                                       Selector selector,
                                                                       const Object *argument);

} // namespace core
