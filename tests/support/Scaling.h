#pragma once

// Timing for scaling tests: the time per unit of work at one size, the best of a few runs,
// so that a test compares sizes measured in the same run (never an absolute time) and a
// busy machine only makes both sides slower.
#include <QElapsedTimer>

#include <algorithm>
#include <limits>

// `work` does `units` units of work once; answers nanoseconds per unit, the best of `runs`.
template <class Work> double bestNanosecondsPerUnit(long long units, Work work, int runs = 3)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, double(clock.nsecsElapsed()) / double(std::max(1LL, units)));
    }
    return best;
}
