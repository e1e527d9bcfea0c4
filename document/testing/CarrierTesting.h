#pragma once

// What the tests of the carriers share: an observer that records the relayouts formula
// carriers ask for, and a drain of the run loop's pending performs (where change notices
// arrive).
#include <document/carriers/FormulaRelayoutProtocol.h>

#include <platform/core/events/RunLoop.h>

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace documenttest {

struct RelayoutObserver : tessaline::FormulaRelayoutProtocol
{
    void relayoutFormulaEdited(tessaline::FormulaCarrier *carrier, bool edited) override
    {
        calls.push_back({carrier, edited});
    }
    std::vector<std::pair<tessaline::FormulaCarrier *, bool>> calls;
};

// Runs the loop until no perform is pending (at most 10 s).
inline void drainRunLoop()
{
    core::RunLoop *loop = core::RunLoop::currentRunLoop();
    EXPECT_TRUE(
        loop->runUntil([&] { return loop->pendingPerformCount() == 0; }, QDeadlineTimer(10000)));
}

} // namespace documenttest
