#pragma once

// What the tests of the part tree share: the change notices they count, the run loop that
// posts them, and keystrokes by code.
#include <formula/parts/Part.h>
#include <formula/strokes/QYStroke.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <vector>

// Runs the run loop until every scheduled notice has been posted (a notice climbs the tree
// one level per pass).
inline void postPendingNotices()
{
    core::RunLoop *loop = core::RunLoop::currentRunLoop();
    EXPECT_TRUE(
        loop->runUntil([&] { return loop->pendingPerformCount() == 0; }, QDeadlineTimer(10000)));
}

// The "PartModifiedNotification"s of one part, with the part's size validity when each came.
class Notices
{
public:
    explicit Notices(const tessaline::Part *part)
    {
        core::NotificationCenter::defaultCenter()->addObserver(
            this, tessaline::PartModifiedNotification, part,
            [this](const core::Ref<core::Notification> &n) {
                sizeValid.push_back(
                    static_cast<tessaline::Part *>(n->object().get())->isSizeValid());
            });
    }
    ~Notices() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    Notices(const Notices &) = delete;
    Notices &operator=(const Notices &) = delete;

    [[nodiscard]] size_t count() const { return sizeValid.size(); }
    std::vector<bool> sizeValid;
};

inline core::Ref<tessaline::QYStroke> stroke(char16_t code)
{
    return tessaline::QYStroke::strokeWithUnicode(code);
}
