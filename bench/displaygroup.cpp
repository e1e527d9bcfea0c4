// Change observation against a bare notification post, in one run:
//   changes: 1,000 objects each announce a change (will and did, mask 2) to one delayed
//            observer during one run-loop pass; the pass ends and the observer refreshes
//            (target: exactly one refresh per pass, holding all 1,000 objects);
//   post:    the same 1,000 objects each post a notification to one observer.
// And the path a window meets, at 1,000, 4,000 and 16,000 held objects:
//   group:   a display group holds the objects and follows their changes; a delayed
//            observer watches the group. 1,000 of the objects each post the change
//            notification a stored object posts, and the pass ends (one refresh);
//   bare:    as many registrations, one per object, and 1,000 bare posts that each reach
//            one of them.
// Printed after the runs: refreshes per pass and the time per change beside the time per
// post (target: within 10 times it); the group's time per change at 16,000 objects beside
// that at 1,000 (target: within 1.5 times), and beside the bare post with the same number
// of registrations (target: within 3 times).
#include <persistence/observation/FBDelayedObserver.h>
#include <persistence/observation/FBDisplayGroup.h>
#include <persistence/observation/FBObserverCenter.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace keelstone;

namespace {

constexpr int Changes = 1000;
const QString Changed = QStringLiteral("BenchObjectChanged");

std::vector<core::Id> makeObjects(int count = Changes)
{
    std::vector<core::Id> objects;
    objects.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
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
    // By the number of held objects.
    std::map<int, double> perGroupChange;
    std::map<int, double> perBarePost;
    bool groupRefreshesOncePerPass = true;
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

// The objects that change: 1,000 spread over all that are held.
std::vector<core::Id> changing(const std::vector<core::Id> &held)
{
    std::vector<core::Id> some;
    const size_t step = held.size() / Changes;
    for (size_t i = 0; i < held.size() && some.size() < size_t(Changes); i += step)
        some.push_back(held[i]);
    return some;
}

void BM_DisplayGroupChanges(benchmark::State &state)
{
    const int held = int(state.range(0));
    const std::vector<core::Id> objects = makeObjects(held);
    const std::vector<core::Id> changed = changing(objects);
    auto group = core::make<FBDisplayGroup>();
    group->setObserveObjects(true);
    group->setObjectArray(core::Array::with(objects));
    auto observer = core::make<Counting>();
    FBObserverCenter::addObserverForObject(observer, group);
    auto *center = core::NotificationCenter::defaultCenter();
    auto *loop = core::RunLoop::currentRunLoop();
    const QString didChange = QStringLiteral("FBObjectDidChangeNotification");
    const auto info = core::Dictionary::with({{QStringLiteral("propertyName"), core::str("name")}});
    long passes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const core::Id &o : changed)
            center->postNotificationNameObjectUserInfo(didChange, o, info);
        loop->runUntil([&] { return loop->pendingPerformCount() == 0; }, QDeadlineTimer(10000));
        ++passes;
    }
    Outcome &out = outcome();
    out.perGroupChange[held] = nanosecondsPerItem(start, state.iterations());
    state.SetItemsProcessed(state.iterations() * Changes);
    FBObserverCenter::removeObserverForObject(observer.get(), group.get());
    group->setObjectArray(nullptr);
    if (observer->refreshes != passes || observer->lastBurst != 1) {
        out.groupRefreshesOncePerPass = false;
        state.SkipWithError("not one refresh per pass");
    }
}

void BM_BarePostAmongRegistrations(benchmark::State &state)
{
    const int held = int(state.range(0));
    const std::vector<core::Id> objects = makeObjects(held);
    const std::vector<core::Id> changed = changing(objects);
    auto *center = core::NotificationCenter::defaultCenter();
    long heard = 0;
    int token = 0;
    for (const core::Id &o : objects)
        center->addObserver(&token, Changed, o.get(),
                            [&heard](const core::Ref<core::Notification> &) { ++heard; });
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const core::Id &o : changed)
            center->postNotificationNameObject(Changed, o);
    outcome().perBarePost[held] = nanosecondsPerItem(start, state.iterations());
    center->removeObserver(&token);
    state.SetItemsProcessed(state.iterations() * Changes);
    if (heard != long(state.iterations()) * Changes)
        state.SkipWithError("posts lost");
}

BENCHMARK(BM_ChangesToDelayedObserver)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareNotificationPost)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DisplayGroupChanges)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_BarePostAmongRegistrations)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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
    if (!o.groupRefreshesOncePerPass)
        std::printf("display group: not one refresh per pass MISSED\n");
    for (const auto &[held, perChange] : o.perGroupChange) {
        const auto bare = o.perBarePost.find(held);
        if (bare == o.perBarePost.end() || bare->second <= 0)
            continue;
        const double ratio = perChange / bare->second;
        std::printf("display group, %d objects held: %.0f ns per change, bare post %.0f ns: "
                    "%.2f x (target: within 3 x) %s\n",
                    held, perChange, bare->second, ratio, ratio <= 3 ? "met" : "MISSED");
    }
    const auto small = o.perGroupChange.find(1000);
    const auto large = o.perGroupChange.find(16000);
    if (small != o.perGroupChange.end() && large != o.perGroupChange.end() && small->second > 0) {
        const double growth = large->second / small->second;
        std::printf("display group, 16,000 objects held against 1,000: %.2f x per change "
                    "(target: within 1.5 x) %s\n",
                    growth, growth <= 1.5 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
