#pragma once

// Timing for scaling tests: the processor time per unit of work at one size, the best of a
// few runs, so that a test compares sizes measured in the same run (never an absolute time).
// The calling thread's processor time, not the wall clock: on a busy machine the wall clock
// mostly measures the waits for a core, which fall on either size by chance.
#include <algorithm>
#include <ctime>
#include <limits>

inline long long threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (long long)(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// `work` does `units` units of work once; answers nanoseconds per unit, the best of `runs`.
template <class Work> double bestNanosecondsPerUnit(long long units, Work work, int runs = 3)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        const long long start = threadNanoseconds();
        work();
        best = std::min(best, double(threadNanoseconds() - start) / double(std::max(1LL, units)));
    }
    return best;
}

// The cost per unit of the large size against the small one, the two measured in turns so
// that a stretch of contention on a busy machine falls on both sizes alike; the best of
// `runs` turns each, after one untimed turn (caches, faults fired on first use).
template <class Small, class Large>
double perUnitRatio(long long smallUnits, Small small, long long largeUnits, Large large,
                    int runs = 5)
{
    small();
    large();
    double bestSmall = std::numeric_limits<double>::max();
    double bestLarge = bestSmall;
    for (int i = 0; i < runs; ++i) {
        bestSmall = std::min(bestSmall, bestNanosecondsPerUnit(smallUnits, small, 1));
        bestLarge = std::min(bestLarge, bestNanosecondsPerUnit(largeUnits, large, 1));
    }
    return bestLarge / bestSmall;
}
