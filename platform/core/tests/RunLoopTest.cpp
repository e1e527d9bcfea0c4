/*
 * Tests delayed performs on the current run loop: their order, modes, cancellation, hold on their
 * targets, behaviour inside nested modal loops, and cost. Registering a perform runs nothing; a
 * test queues work, then pumps the loop with runUntilCalls until enough entries have arrived.
 * Performs append strings to the fixture's list, either directly from a lambda or through a
 * Recorder that reaches it by the journal pointer, and the list is then compared whole, so a
 * missing, extra or misplaced call shows up. Each test has to leave nothing pending, which
 * TearDown checks.
 */
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>
#include <tests/support/Scaling.h>

using namespace core;

namespace {

// Recorders are called by selector and hold no link to the fixture, so they find the list here. It
// is set only between SetUp and TearDown; a tick outside that span would dereference null.
std::vector<QString> *journal = nullptr; // not owned: the running test's list

// Target for performs made by selector. The optional flag is written by the destructor, so the
// bool must outlive the last reference, including one held by a queued perform.
class Recorder : public Object
{
    CORE_OBJECT(Recorder)
public:
    explicit Recorder(QString name = {}, bool *destroyed = nullptr)
        : _name(std::move(name)), _destroyed(destroyed)
    {
    }
    ~Recorder() override
    {
        if (_destroyed)
            *_destroyed = true;
    }
    void tick() { journal->push_back(_name); }
    void record(const Id &what) { journal->push_back(_name + u':' + textOf(what)); }

private:
    QString _name;
    bool *_destroyed;
};

class RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { journal = &calls; }
    // A perform still queued at this point would hold references to locals of a test that has
    // already ended, hence the check on the count.
    void TearDown() override
    {
        journal = nullptr;
        EXPECT_EQ(loop->pendingPerformCount(), 0);
    }
    // Waits for at least n entries in total, counted from the start of the test and not from this
    // call. The five-second deadline turns a perform that never runs into a failed assertion
    // instead of a hang.
    bool runUntilCalls(size_t n, const QString &mode = DefaultRunLoopMode)
    {
        return loop->runUntil([&] { return calls.size() >= n; }, QDeadlineTimer(5000), mode);
    }

    RunLoop *loop = RunLoop::currentRunLoop();
    std::vector<QString> calls;
};

} // namespace

// The selector strings used in the tests must match these names exactly, including the colon of
// the method that takes an argument.
CORE_DEFINE_CLASS(Recorder, Object, "RunLoopTestRecorder")
{
    c.method("tick", &Recorder::tick);
    c.method("record:", &Recorder::record);
}

TEST_F(RunLoopTest, ZeroDelayPerformsRunAfterTheCurrentCallInOrderOfRegistration)
{
    auto a = make<Recorder>(QStringLiteral("a"));
    auto b = make<Recorder>(QStringLiteral("b"));
    // Queued in turn: this callable, b's record and "third". Running the callable queues a's tick
    // behind them, so "a" comes fourth although its target was the first one named.
    loop->performAfterDelay(a, 0.0, [&] {
        calls.push_back(QStringLiteral("first"));
        // Registered while the due performs run: waits for the next pass.
        performSelectorWithObjectAfterDelay(a, Selector("tick"), nullptr, 0.0);
    });
    performSelectorWithObjectAfterDelay(b, Selector("record:"), str(QStringLiteral("x")), 0.0);
    loop->performAfterDelay(nullptr, 0.0, [&] { calls.push_back(QStringLiteral("third")); });
    // Even a zero delay must not run the perform inside the registering call.
    EXPECT_TRUE(calls.empty());

    ASSERT_TRUE(runUntilCalls(4));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("b:x"),
                                           QStringLiteral("third"), QStringLiteral("a")}));
}

TEST_F(RunLoopTest, ShorterDelaysRunFirst)
{
    // The longer delay is registered first, so registration order alone would give the wrong
    // result.
    loop->performAfterDelay(nullptr, 0.03, [&] { calls.push_back(QStringLiteral("late")); });
    loop->performAfterDelay(nullptr, 0.0, [&] { calls.push_back(QStringLiteral("soon")); });
    ASSERT_TRUE(runUntilCalls(2));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("soon"), QStringLiteral("late")}));
}

TEST_F(RunLoopTest, CancellationByTargetAndBySelectorAndArgument)
{
    bool aGone = false;
    auto a = make<Recorder>(QStringLiteral("a"), &aGone);
    auto b = make<Recorder>(QStringLiteral("b"));
    performSelectorWithObjectAfterDelay(a, Selector("tick"), nullptr, 0.0);
    loop->performAfterDelay(a, 0.0, [&] { calls.push_back(QStringLiteral("a-callable")); });
    performSelectorWithObjectAfterDelay(b, Selector("record:"), str(QStringLiteral("1")), 0.0);
    performSelectorWithObjectAfterDelay(b, Selector("record:"), str(QStringLiteral("2")), 0.0);
    // The selector is only a tag here: Recorder has no "refresh" method, and the callable is what
    // would run. The tag lets a callable be cancelled by selector as well.
    loop->performAfterDelay(
        b, 0.0, [&] { calls.push_back(QStringLiteral("b-tagged")); }, {DefaultRunLoopMode},
        Selector("refresh"));
    // Registered last and without a target, so none of the cancellations below touches it and it
    // marks the end of the queue.
    loop->performAfterDelay(nullptr, 0.0, [&] { calls.push_back(QStringLiteral("end")); });

    // Takes out both of a's performs, the one by selector and the plain callable. The next two
    // calls remove "b:1" and the tagged callable, leaving "b:2" and "end" of the six.
    cancelPreviousPerformRequestsWithTarget(a.get());
    // An equal argument matches, not only the same object.
    cancelPreviousPerformRequestsWithTargetSelectorObject(b.get(), Selector("record:"),
                                                          str(QStringLiteral("1")).get());
    cancelPreviousPerformRequestsWithTargetSelectorObject(b.get(), Selector("refresh"), nullptr);

    // The cancelled performs let go of their target at once.
    a = nullptr;
    // The test has just dropped its own reference, so the flag can be true only if no cancelled
    // perform still holds one.
    EXPECT_TRUE(aGone);
    ASSERT_TRUE(runUntilCalls(2));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("b:2"), QStringLiteral("end")}));
}

TEST_F(RunLoopTest, APerformKeepsItsTargetAliveUntilItHasRun)
{
    bool gone = false;
    // The temporary reference ends with this statement, so from here on the queued perform alone
    // keeps the recorder alive. The flag must stay false until the tick has run and turn true
    // after it.
    performSelectorWithObjectAfterDelay(make<Recorder>(QStringLiteral("kept"), &gone),
                                        Selector("tick"), nullptr, 0.0);
    EXPECT_FALSE(gone);
    ASSERT_TRUE(runUntilCalls(1));
    EXPECT_EQ(calls.at(0), QStringLiteral("kept"));
    EXPECT_TRUE(gone);
}

TEST_F(RunLoopTest, APerformCancelledByAnEarlierPerformOfTheSamePassDoesNotRun)
{
    auto victim = make<Recorder>(QStringLiteral("victim"));
    // All three performs are due together, so the victim is already due when this one cancels it.
    // A loop that ran a fixed list of due performs without checking for cancellation would still
    // record "victim".
    loop->performAfterDelay(nullptr, 0.0, [&] {
        calls.push_back(QStringLiteral("canceller"));
        cancelPreviousPerformRequestsWithTarget(victim.get());
    });
    performSelectorWithObjectAfterDelay(victim, Selector("tick"), nullptr, 0.0);
    loop->performAfterDelay(nullptr, 0.0, [&] { calls.push_back(QStringLiteral("end")); });
    ASSERT_TRUE(runUntilCalls(2));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("canceller"), QStringLiteral("end")}));
}

TEST_F(RunLoopTest, DefaultModePerformsWaitWhileAModalLoopRuns)
{
    int code = 0;
    // Runs in the default mode, then blocks inside runModal while a nested loop handles the modal
    // mode. Only when that loop stops does "panel closed" get recorded, and the outer loop can
    // then go on to "default".
    loop->performAfterDelay(
        nullptr, 0.0,
        [&] {
            calls.push_back(QStringLiteral("panel opens"));
            EXPECT_EQ(loop->currentMode(), DefaultRunLoopMode);
            // Queued before the modal perform with the same delay, so it would be recorded ahead
            // of "inside panel" if the mode did not hold it back.
            performSelectorWithObjectAfterDelay(make<Recorder>(QStringLiteral("default")),
                                                Selector("tick"), nullptr, 0.0);
            loop->performAfterDelay(nullptr, 0.0,
                                    [&] {
                                        EXPECT_EQ(loop->currentMode(), ModalPanelRunLoopMode);
                                        calls.push_back(QStringLiteral("inside panel"));
                                        // Ends the runModal call below, which then returns
                                        // ModalResponseStop as its code.
                                        loop->stopModal();
                                    },
                                    {ModalPanelRunLoopMode});
            code = loop->runModal();
            calls.push_back(QStringLiteral("panel closed"));
        },
        {RunLoopCommonModes});
    ASSERT_TRUE(runUntilCalls(4));
    EXPECT_EQ(code, ModalResponseStop);
    EXPECT_EQ(loop->modalDepth(), 0);
    EXPECT_EQ(calls,
              (std::vector<QString>{QStringLiteral("panel opens"), QStringLiteral("inside panel"),
                                    QStringLiteral("panel closed"), QStringLiteral("default")}));
}

TEST_F(RunLoopTest, CommonModePerformsRunInEveryStandardMode)
{
    performSelectorWithObjectAfterDelay(make<Recorder>(QStringLiteral("default")), Selector("tick"),
                                        nullptr, 0.0);
    performSelectorWithObjectAfterDelayInModes(make<Recorder>(QStringLiteral("common")),
                                               Selector("tick"), nullptr, 0.0,
                                               {RunLoopCommonModes});
    {
        // The scope sets the current mode for this block only; leaving it lets the default-mode
        // perform run in the second wait.
        RunLoop::ModeScope tracking(EventTrackingRunLoopMode);
        EXPECT_EQ(loop->currentMode(), EventTrackingRunLoopMode);
        // The default-mode perform is due first; had it been allowed, it would have run first.
        ASSERT_TRUE(runUntilCalls(1, EventTrackingRunLoopMode));
        EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("common")}));
    }
    // The count includes "common" from the first wait, so two means one more call.
    ASSERT_TRUE(runUntilCalls(2));
    EXPECT_EQ(calls.back(), QStringLiteral("default"));
}

TEST_F(RunLoopTest, AnExceptionInAPerformGoesToTheHandlerAndTheLoopGoesOn)
{
    std::vector<QString> caught;
    // The handler receives a std::exception, so the platform's name needs a cast. Any other
    // exception type is recorded as an empty string and fails the comparison below.
    auto previous = loop->setUncaughtExceptionHandler([&](const std::exception &e) {
        auto *ex = dynamic_cast<const Exception *>(&e);
        caught.push_back(ex ? ex->name() : QString());
    });
    loop->performAfterDelay(nullptr, 0.0, [] {
        Exception::raise(QStringLiteral("SQLException"), QStringLiteral("no"));
    });
    // Queued behind the throwing perform; its entry shows that the exception did not end the loop.
    loop->performAfterDelay(nullptr, 0.0, [&] { calls.push_back(QStringLiteral("after")); });
    ASSERT_TRUE(runUntilCalls(1));
    // The handler refers to the local list of caught names, so it must be replaced before that
    // list goes out of scope.
    loop->setUncaughtExceptionHandler(previous);
    EXPECT_EQ(caught, (std::vector<QString>{QStringLiteral("SQLException")}));
}

TEST_F(RunLoopTest, NestedModalLoopsStopInnermostFirst)
{
    std::vector<int> codes;
    loop->performAfterDelay(nullptr, 0.0, [&] {
        // Common modes are needed because this perform has to run inside the modal loop started
        // below; in the default mode it would wait for a loop that nothing stops.
        loop->performAfterDelay(nullptr, 0.0,
                                [&] {
                                    // Trace: the outer runModal runs the middle perform, which
                                    // queues this one and enters a second modal loop. Code 2 ends
                                    // that inner loop and is stored first; the middle perform then
                                    // stops the outer loop with 1, giving {2, 1}.
                                    loop->performAfterDelay(nullptr, 0.0,
                                                            [&] { loop->stopModalWithCode(2); },
                                                            {RunLoopCommonModes});
                                    codes.push_back(loop->runModal());
                                    loop->stopModalWithCode(1);
                                },
                                {RunLoopCommonModes});
        codes.push_back(loop->runModal());
        calls.push_back(QStringLiteral("done"));
    });
    ASSERT_TRUE(runUntilCalls(1));
    EXPECT_EQ(codes, (std::vector<int>{2, 1}));
}

TEST_F(RunLoopTest, TheDelayScaleShortensDelaysAndKeepsTheirOrder)
{
    // At this scale 30 seconds become 0.03 and 1 second becomes 0.001, so all three fit within the
    // wait's deadline.
    loop->setDelayScale(0.001);
    loop->performAfterDelay(nullptr, 30.0, [&] { calls.push_back(QStringLiteral("thirty")); });
    loop->performAfterDelay(nullptr, 1.0, [&] { calls.push_back(QStringLiteral("one")); });
    loop->performAfterDelay(nullptr, 0.0, [&] { calls.push_back(QStringLiteral("zero")); });
    // Restored before anything runs: the scale applies when a perform is registered, so those
    // already queued keep their shortened delays.
    loop->setDelayScale(1.0);
    EXPECT_TRUE(loop->hasDuePerforms());
    ASSERT_TRUE(runUntilCalls(3));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("zero"), QStringLiteral("one"),
                                           QStringLiteral("thirty")}));
    EXPECT_FALSE(loop->hasDuePerforms());
}

TEST_F(RunLoopTest, OnlyPerformsOfTheCurrentModeCountAsDue)
{
    loop->performAfterDelay(nullptr, 0.0, [&] { calls.push_back(QStringLiteral("default")); });
    {
        // The same pending perform is not due under the modal mode and is due again once the scope
        // ends.
        RunLoop::ModeScope modal(ModalPanelRunLoopMode);
        EXPECT_FALSE(loop->hasDuePerforms());
    }
    EXPECT_TRUE(loop->hasDuePerforms());
    // Runs the perform so that none is left for TearDown to find.
    ASSERT_TRUE(runUntilCalls(1));
}

// Cancelling a target's performs costs what that target has pending, and running a pass of
// performs what they are: neither grows with the others waiting (each once scanned them all,
// which made 64 times the performs cost 64 times as much each). The same thousand performs
// are cancelled and run beside few and beside many others waiting for an hour.
TEST_F(RunLoopTest, CancellingAndRunningPerformsDoNotGrowWithOthersPending)
{
    // Returns the best cost per perform of cancelling and of running, in nanoseconds, with the
    // given number of unrelated performs waiting.
    auto timings = [&](int others) {
        std::vector<Id> waiting;
        for (int i = 0; i < others; ++i) {
            waiting.push_back(make<Object>());
            loop->performAfterDelay(waiting.back(), 3600.0, [] {});
        }
        const int own = 1000;
        std::vector<Id> targets;
        for (int i = 0; i < own; ++i)
            targets.push_back(make<Object>());
        int ran = 0;
        auto schedule = [&] {
            for (const Id &target : targets)
                loop->performAfterDelay(target, 0.0, [&ran] { ++ran; });
        };
        double cancel = std::numeric_limits<double>::max();
        double run = std::numeric_limits<double>::max();
        // The smallest of three rounds is kept, which damps noise from the rest of the machine.
        // Scheduling stays outside both timed sections.
        for (int round = 0; round < 3; ++round) {
            schedule();
            cancel = std::min(cancel, bestNanosecondsPerUnit(
                                          own,
                                          [&] {
                                              for (const Id &target : targets)
                                                  loop->cancelPerformsWithTarget(target.get());
                                          },
                                          1));
            // Exactly the unrelated performs must remain, which shows that cancelling removed all
            // of its own thousand and no others.
            EXPECT_EQ(loop->pendingPerformCount(), others);
            schedule();
            ran = 0;
            run = std::min(
                run,
                bestNanosecondsPerUnit(
                    own, [&] { loop->runUntil([&] { return ran == own; }, QDeadlineTimer(60000)); },
                    1));
            EXPECT_EQ(ran, own);
        }
        // These are due only in an hour, so they must be cancelled for the next measurement and
        // for the empty queue TearDown expects.
        for (const Id &target : waiting)
            loop->cancelPerformsWithTarget(target.get());
        return std::pair{cancel, run};
    };
    const auto [smallCancel, smallRun] = timings(1000);
    const auto [largeCancel, largeRun] = timings(64000);
    // Scanning the whole queue would mean going from about 2,000 entries to 65,000, over 30 times
    // the work. A limit of 8 catches that while leaving room for timing noise and cache effects.
    EXPECT_LT(largeCancel, 8 * smallCancel)
        << smallCancel << " ns against " << largeCancel << " ns";
    EXPECT_LT(largeRun, 8 * smallRun) << smallRun << " ns against " << largeRun << " ns";
}
