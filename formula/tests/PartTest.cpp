/*
 * Checks what a single Part does on its own: its defaults, its change notices, when its size
 * becomes invalid, how it takes focus, and what it measures and draws. A status change only
 * schedules a notice, which postPendingNotices() then delivers through the notification center, so
 * the tests look at the state both before and after that call. The drawing test records the canvas
 * commands as text and compares them exactly.
 */
#include "PartTesting.h"

#include <formula/parts/ParentPart.h>
#include <formula/parts/Part.h>

#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

namespace {

class PartTest : public ::testing::Test
{
protected:
    void TearDown() override { postPendingNotices(); }
};

} // namespace

TEST_F(PartTest, ANewPartHasFontSizeTwelveAtLevelZero)
{
    auto part = core::make<Part>();
    EXPECT_EQ(part->fontSize(), 12.0f);
    EXPECT_EQ(part->level(), 0);
    EXPECT_EQ(part->defaultFontSize(), 12.0f);
    EXPECT_EQ(part->status(), DEACTIVATED);
    EXPECT_EQ(part->kind(), PKUNKNOWN);
    EXPECT_FALSE(part->isSizeValid());
    EXPECT_TRUE(part->mathml().isEmpty());
    EXPECT_TRUE(part->latexRepresentation().isEmpty());
    // At the initial font size 12, level 3 gives 6, which fits two points less per level: 12 - 2 *
    // 3.
    part->setLevel(3);
    EXPECT_EQ(part->defaultFontSize(), 6.0f);
}

TEST_F(PartTest, StatusChangesWithinOneEventPostOneNoticeAfterIt)
{
    auto part = core::make<Part>();
    Notices notices(part.get());
    // The part ends in the status it began with, yet one notice is still posted: changes are
    // gathered, not cancelled against each other.
    part->setStatus(LFOCUSED);
    part->setStatus(RFOCUSED);
    part->setStatus(DEACTIVATED);
    EXPECT_EQ(notices.count(), 0u);
    EXPECT_TRUE(part->isNotificationPending());
    postPendingNotices();
    EXPECT_EQ(notices.count(), 1u);
    EXPECT_FALSE(part->isNotificationPending());
    // The next event may post again.
    part->activate();
    postPendingNotices();
    EXPECT_EQ(notices.count(), 2u);
}

TEST_F(PartTest, APartFreedWithANoticePendingPostsNothing)
{
    core::Ref<Part> part = core::make<Part>();
    // Kept for comparison only; the part behind it is gone when the notices are posted.
    const Part *address = part.get();
    int posted = 0;
    core::NotificationCenter::defaultCenter()->addObserver(
        &posted, PartModifiedNotification, nullptr, [&](const core::Ref<core::Notification> &n) {
            if (n->object().get() == address)
                ++posted;
        });
    part->setStatus(LFOCUSED);
    part = nullptr; // the pending notice does not keep the part
    postPendingNotices();
    core::NotificationCenter::defaultCenter()->removeObserver(&posted);
    EXPECT_EQ(posted, 0);
}

TEST_F(PartTest, ASizeChangeInvalidatesAndAStatusChangeDoesNot)
{
    auto part = core::make<Part>();
    part->validateSize();
    part->setStatus(LFOCUSED);
    EXPECT_TRUE(part->isSizeValid());
    // Passing true reports a change that affects the size, unlike the status change above.
    part->partModified(true);
    EXPECT_FALSE(part->isSizeValid());
    part->validateSize();
    part->setLevel(1);
    EXPECT_FALSE(part->isSizeValid());
    // The plain part's font size neither invalidates nor notifies.
    postPendingNotices();
    // Made valid and with no notice pending, so either effect of the font size change would show.
    part->validateSize();
    part->setFontSize(20.0f);
    EXPECT_TRUE(part->isSizeValid());
    EXPECT_FALSE(part->isNotificationPending());
}

TEST_F(PartTest, ActivationSetsTheFocusSide)
{
    auto part = core::make<Part>();
    // A plain part has no children to descend into, so deep activation focuses the part itself and
    // answers true.
    EXPECT_TRUE(part->activateFromLeftDeep(false, true));
    EXPECT_EQ(part->status(), RFOCUSED);
    EXPECT_TRUE(part->isFocused());
    part->deactivate();
    EXPECT_FALSE(part->isFocused());
    part->activate();
    EXPECT_EQ(part->status(), LFOCUSED);
    EXPECT_FALSE(part->handleStroke(stroke(u'x')));
}

TEST_F(PartTest, BaselineOffsetAndTheBoundingRectPosition)
{
    auto part = core::make<Part>();
    part->setSize({10, 30});
    EXPECT_EQ(part->baselineOffset(), 30.0f); // no ascender, middle line 0
    // The numbers fit x = 10 - 1 = 9 and y = 20 - (2 + 4) = 14: the left edge is subtracted in x,
    // but the far edge in y.
    EXPECT_EQ(PositionOfBoundingRectOverRect({1, 2, 5, 4}, {10, 20, 3, 3}), (FloatPoint{9, 14}));
}

TEST_F(PartTest, SymbolFontIsThePieceFontAtTheDefaultSize)
{
    ui::TestFontScope testFaces;
    auto part = core::make<Part>();
    // Level 1 brings the default size from 12 down to 10, the point size expected of the symbol
    // font.
    part->setLevel(1);
    const core::Ref<ui::Font> symbol = part->symbolFont();
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->fontName(), "Symbol");
    EXPECT_EQ(symbol->pointSize(), 10.0);

    // In this inner scope the Symbol face can't be found, and the part answers null, so callers
    // have to check.
    ui::TestFontScope withoutSymbol({QStringLiteral("Symbol")});
    EXPECT_FALSE(core::make<Part>()->symbolFont());
}

TEST_F(PartTest, BackgroundAndDashedFrame)
{
    ui::RecordingCanvas canvas;
    ui::GraphicsContext context(canvas);
    // The draw calls below are given just a rectangle, so the context has to be made current
    // first.
    ui::GraphicsContext::Scope current(context);
    auto part = core::make<Part>();
    part->drawBackgroundInView({1, 2, 8, 12});
    part->drawDashedFrameInView({1, 2, 8, 12});
    // The background is gray with white 2/3. The frame is black and runs round the same rectangle,
    // whose far corner is 1 + 8 = 9 and 2 + 12 = 14.
    EXPECT_EQ(canvas.dump(),
              "setFillColor NSCalibratedWhiteColorSpace 0.666667 1\n"
              "setStrokeColor NSCalibratedWhiteColorSpace 0.666667 1\n"
              "fillRect {{1, 2}, {8, 12}}\n"
              "setFillColor NSCalibratedWhiteColorSpace 0 1\n"
              "setStrokeColor NSCalibratedWhiteColorSpace 0 1\n"
              "strokePath width 1 dash [4 2] phase 0 M 1 2 L 9 2 L 9 14 L 1 14 L 1 2\n");
}
