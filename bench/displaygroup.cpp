// Change observation against a bare notification post, in one run:
//   changes: 1,000 objects each announce a change (will and did, mask 2) to one delayed
//            observer during one run-loop pass; the pass ends and the observer refreshes
//            (target: exactly one refresh per pass, holding all 1,000 objects);
//   post:    the same 1,000 objects each post a notification to one observer.
// Printed after the runs: refreshes per pass and the time per change beside the time per
// post (target: within 10 times it).
#include <persistence/observation/FBDelayedObserver.h>
#include <persistence/observation/FBObserverCenter.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace keelstone;

namespace {

constexpr int Changes = 1000;
const QString Changed = QStringLiteral("BenchObjectChanged");

std::vector<core::Id> makeObjects()
{
    std::vector<core::Id> objects;
    objects.reserve(Changes);
    for (int i = 0; i < Changes; ++i)
        objects.push_back(core::str(QString::number(i)));
    return objects;
}

// Counts its refreshes and remembers how many objects the last one held.
class Counting : public FBDelayedObserver
{
public:
    void subjectChanged() override
    {
        ++refreshes;
        lastBurst = changedObjects()->count();
    }
    long refreshes = 0;
    qsizetype lastBurst = 0;
};

// What the runs found: refreshes, and the time per change and per post of the last run
// of each.
struct Outcome
{
    long passes = 0;
    long refreshes = 0;
    qsizetype lastBurst = 0;
    double perChange = 0;
    double perPost = 0;
};

double nanosecondsPerItem(std::chrono::steady_clock::time_point start, benchmark::IterationCount n)
{
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return n ? spent.count() / (double(n) * Changes) : 0;
}

Outcome &outcome()
{
    static Outcome o;
    return o;
}

void BM_ChangesToDelayedObserver(benchmark::State &state)
{
    const std::vector<core::Id> objects = makeObjects();
    auto observer = core::make<Counting>();
    for (const core::Id &o : objects)
        FBObserverCenter::addObserverForObject(observer, o);
    auto *loop = core::RunLoop::currentRunLoop();
    long passes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const core::Id &o : objects) {
            FBObserverCenter::notifyObserversObjectWillChangeMask(o, 2);
            FBObserverCenter::notifyObserversObjectDidChangeMask(o, 2);
        }
        // The end of the pass: the refresh runs.
        loop->runUntil([&] { return loop->pendingPerformCount() == 0; }, QDeadlineTimer(10000));
        ++passes;
    }
    const double perChange = nanosecondsPerItem(start, state.iterations());
    state.SetItemsProcessed(state.iterations() * Changes);
    for (const core::Id &o : objects)
        FBObserverCenter::removeObserverForObject(observer.get(), o.get());
    Outcome &out = outcome();
    out.passes = passes;
    out.refreshes = observer->refreshes;
    out.lastBurst = observer->lastBurst;
    out.perChange = perChange;
    if (observer->refreshes != passes)
        state.SkipWithError("not one refresh per pass");
}

void BM_BareNotificationPost(benchmark::State &state)
{
    const std::vector<core::Id> objects = makeObjects();
    auto *center = core::NotificationCenter::defaultCenter();
    long heard = 0;
    int token = 0;
    center->addObserver(&token, Changed, nullptr,
                        [&heard](const core::Ref<core::Notification> &) { ++heard; });
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const core::Id &o : objects)
            center->postNotificationNameObject(Changed, o);
    outcome().perPost = nanosecondsPerItem(start, state.iterations());
    center->removeObserver(&token);
    state.SetItemsProcessed(state.iterations() * Changes);
    if (heard != long(state.iterations()) * Changes)
        state.SkipWithError("posts lost");
}

BENCHMARK(BM_ChangesToDelayedObserver)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareNotificationPost)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Outcome &o = outcome();
    if (o.passes > 0)
        std::printf("refreshes: %ld in %ld passes of %d changes, %lld objects in the last "
                    "(target: one per pass) %s\n",
                    o.refreshes, o.passes, Changes, (long long)o.lastBurst,
                    o.refreshes == o.passes && o.lastBurst == Changes ? "met" : "MISSED");
    if (o.perChange > 0 && o.perPost > 0) {
        const double ratio = o.perChange / o.perPost;
        std::printf("per change: %.0f ns, per bare post: %.0f ns: %.2f x (target: within 10 x) "
                    "%s\n",
                    o.perChange, o.perPost, ratio, ratio <= 10 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
