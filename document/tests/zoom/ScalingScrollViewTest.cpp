// The zoom ladder of the body-text scroll view, its steps and beeps, its notification, its
// pop-up, and a real magnified document view in an offscreen window.
#include <document/views/ScalingScrollView.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ClipView.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/testing/Pictures.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

using tessaline::ScalingScrollView;

namespace zoomtest {

// Counts the zoom notifications of one scroll view while it lives.
struct ScaledCounter
{
    // Passing view as the observed object keeps other scroll views out of the count. The callback
    // holds the bare this pointer, so the counter has to stay at one address while it is
    // registered.
    explicit ScaledCounter(ScalingScrollView *view)
    {
        core::NotificationCenter::defaultCenter()->addObserver(
            this, tessaline::ScrollViewScaledNotification, view,
            [this](const core::Ref<core::Notification> &) { ++count; });
    }
    // Removal uses the same this pointer as the registration. Without it the centre would keep a
    // callback that writes to a count that no longer exists.
    ~ScaledCounter() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    int count = 0;
};

// A flipped document that draws a blue 100 x 100 square at its origin on white, records
// where it was clicked, and counts how often it was asked to fit the clip view.
class SquareDocument : public ui::View
{
    CORE_OBJECT(SquareDocument)
public:
    using ui::View::View;
    int resized = 0;
    // The start value lies outside the document, so a click that never arrives cannot pass for one
    // near (50, 50).
    core::Point clicked{-1, -1};
    // With y growing downwards the square sits in the top left corner, and a distance below the
    // clip view's top edge maps straight to a document y.
    bool isFlipped() const override { return true; }
    // The dirty rectangle is ignored and everything is painted again. White has to come first, or
    // it would cover the square.
    void drawRect(const core::Rect &) override
    {
        ui::Color::whiteColor()->setFill();
        ui::RectFill(bounds());
        ui::Color::blueColor()->setFill();
        ui::RectFill({0, 0, 100, 100});
    }
    void mouseDown(const core::Ref<ui::Event> &event) override
    {
        // A null source view stands for window coordinates. The conversion also undoes the
        // magnification, so clicked is in document units, not in screen pixels.
        clicked = convertPointFromView(event->locationInWindow(), nullptr);
    }
};

CORE_DEFINE_CLASS(SquareDocument, ui::View, "ZoomTestSquareDocument")
{
    // The method exists only under its runtime name, so resized grows only when that selector is
    // sent to the document.
    c.method("resizeToMatchClipView", [](SquareDocument &d) { ++d.resized; });
}

TEST(ScalingScrollView, TheLadderNamesEveryStep)
{
    const QStringList titles = ScalingScrollView::scalePopUpTitles();
    const auto factors = ScalingScrollView::scaleFactors();
    // Title and factor are paired by position: index 7 holds "160%" and 1.5, so a factor cannot be
    // worked out from the digits of its title.
    const float expected[] = {0.5f, 0.75f, 1.0f, 1.1f, 1.15f, 1.28f, 1.4f,
                              1.5f, 2.0f,  4.0f, 6.0f, 8.0f,  10.0f};
    // These two are assertions because the loop below indexes both lists up to 12.
    ASSERT_EQ(titles.size(), 13);
    ASSERT_EQ(factors->count(), 13);
    EXPECT_EQ(titles.first(), "50%");
    EXPECT_EQ(titles[7], "160%");
    EXPECT_EQ(titles.last(), "1000%");
    for (int i = 0; i < 13; ++i) {
        // Narrowing to float makes the exact comparison hold, since 1.1f widened to double is not
        // the double 1.1.
        const float f = float(core::cast<core::Number>(factors->objectAtIndex(i))->doubleValue());
        EXPECT_EQ(f, expected[i]) << i;
        EXPECT_EQ(ScalingScrollView::newScaleFactorForTitle(titles[i]), f) << i;
        EXPECT_EQ(ScalingScrollView::scalePopUpTitleForScaleFactor(f)->string(), titles[i]) << i;
    }
    // Titles are matched whole. "130%" is not on the ladder and "160" lacks its percent sign, so
    // both fall back to 1.0.
    EXPECT_EQ(ScalingScrollView::newScaleFactorForTitle("130%"), 1.0f);
    EXPECT_EQ(ScalingScrollView::newScaleFactorForTitle("160"), 1.0f);
    EXPECT_EQ(ScalingScrollView::newScaleFactorForTitle({}), 1.0f);
    // The way back has no fallback: 1.6 yields no title, although "160%" is one.
    EXPECT_FALSE(ScalingScrollView::scalePopUpTitleForScaleFactor(1.6f));
    EXPECT_FALSE(ScalingScrollView::scalePopUpTitleForScaleFactor(1.3f));
}

TEST(ScalingScrollView, StepsBeepsAndNotifications)
{
    auto view = core::make<ScalingScrollView>(core::Rect(0, 0, 300, 200));
    view->setHasHorizontalScroller(true);
    ScaledCounter scaled(view.get());
    // The steps run in order on one view, each starting from the factor the previous one left. "in
    // from 1.5" needs the 1.5 set by "160%", so a step moved or inserted changes what its
    // followers expect.
    const struct
    {
        const char *name;
        std::function<void(ScalingScrollView &)> act;
        float factor;
        int beeps, notifications;
    } steps[] = {
        {"160% is 1.5", [](ScalingScrollView &v) { v.setScaleTitle("160%"); }, 1.5f, 0, 1},
        {"in from 1.5 is 200%", [](ScalingScrollView &v) { v.zoomIn(); }, 2.0f, 0, 1},
        {"out again", [](ScalingScrollView &v) { v.zoomOut(); }, 1.5f, 0, 1},
        {"top", [](ScalingScrollView &v) { v.setScaleTitle("1000%"); }, 10.0f, 0, 1},
        {"in at the top beeps", [](ScalingScrollView &v) { v.zoomIn(); }, 10.0f, 1, 0},
        {"bottom", [](ScalingScrollView &v) { v.setScaleTitle("50%"); }, 0.5f, 0, 1},
        {"out at the bottom beeps", [](ScalingScrollView &v) { v.zoomOut(); }, 0.5f, 1, 0},
        {"off the ladder", [](ScalingScrollView &v) { v.setScaleFactor(1.3f); }, 1.3f, 0, 1},
        {"in off the ladder beeps", [](ScalingScrollView &v) { v.zoomIn(); }, 1.3f, 1, 0},
        {"out off the ladder beeps", [](ScalingScrollView &v) { v.zoomOut(); }, 1.3f, 1, 0},
        {"an unknown title is 100%", [](ScalingScrollView &v) { v.setScaleTitle("130%"); }, 1.0f, 0,
         1},
        {"the same factor again", [](ScalingScrollView &v) { v.setScaleFactor(1.0f); }, 1.0f, 0, 0},
        {"2.0", [](ScalingScrollView &v) { v.setScaleFactor(2.0f); }, 2.0f, 0, 1},
        {"the same factor twice", [](ScalingScrollView &v) { v.setScaleFactor(2.0f); }, 2.0f, 0, 0},
        {"scroller off from 2.0",
         [](ScalingScrollView &v) {
             // The call goes through the base type, as from code that knows only a ui::ScrollView,
             // and must still bring the factor back to 1.0.
             static_cast<ui::ScrollView &>(v).setHasHorizontalScroller(false);
         },
         1.0f, 0, 1},
        {"scroller on", [](ScalingScrollView &v) { v.setHasHorizontalScroller(true); }, 1.0f, 0, 0},
        {"scroller off from 1.0",
         [](ScalingScrollView &v) {
             // The factor is already 1.0 here, so there is nothing to reset and no notification is
             // due.
             static_cast<ui::ScrollView &>(v).setHasHorizontalScroller(false);
         },
         1.0f, 0, 0},
    };
    for (const auto &step : steps) {
        // Both counters are running totals, so a step is judged by how much they grow during it.
        const int beeps = ui::testing::beepCount(), notifications = scaled.count;
        step.act(*view);
        EXPECT_EQ(view->scaleFactor(), step.factor) << step.name;
        EXPECT_EQ(ui::testing::beepCount() - beeps, step.beeps) << step.name;
        EXPECT_EQ(scaled.count - notifications, step.notifications) << step.name;
    }
    EXPECT_FALSE(view->hasHorizontalScroller());
    // A factor not above 0 is a caller's mistake.
    EXPECT_THROW(view->setScaleFactor(0.0f), core::Exception);
    // The rejected call must leave the factor as the last step set it.
    EXPECT_EQ(view->scaleFactor(), 1.0f);
}

TEST(ScalingScrollView, ThePopUpOffersTheLadder)
{
    auto view = core::make<ScalingScrollView>(core::Rect(0, 0, 300, 200));
    ui::PopUpButton *popUp = view->scalePopUpButton();
    // Asking twice gives the same button, so a caller may change it and find the change again
    // later.
    EXPECT_EQ(view->scalePopUpButton(), popUp);
    ASSERT_EQ(popUp->numberOfItems(), 13);
    EXPECT_EQ(popUp->itemTitles(), ScalingScrollView::scalePopUpTitles());
    EXPECT_EQ(popUp->titleOfSelectedItem(), "100%");
    for (long i = 0; i < 13; ++i) {
        const auto factor = core::cast<core::Number>(popUp->itemAtIndex(i)->representedObject());
        // A missing factor stops the test here, before the next line dereferences it.
        ASSERT_TRUE(factor) << i;
        EXPECT_EQ(float(factor->doubleValue()),
                  ScalingScrollView::newScaleFactorForTitle(popUp->itemTitleAtIndex(i)));
    }
    EXPECT_EQ(popUp->target(), view.get());
    EXPECT_EQ(popUp->action(), core::Selector("scalePopUpAction:"));
    EXPECT_EQ(popUp->font()->pointSize(), 10);
    EXPECT_FALSE(popUp->acceptsFirstResponder());
    // The exact size depends on the font, so the test only asks that the button has been given a
    // real one.
    EXPECT_GT(popUp->frame().size.width, 1);
    EXPECT_GT(popUp->frame().size.height, 1);

    // The action goes through the runtime as the pop-up sends it.
    popUp->selectItemWithTitle("400%");
    EXPECT_TRUE(popUp->sendActionTo(popUp->action(), popUp->target()));
    EXPECT_EQ(view->scaleFactor(), 4.0f);

    // An item without a factor changes nothing.
    popUp->addItemWithTitle("Other");
    popUp->selectItemWithTitle("Other");
    LogCapture log;
    // Created after the change to 4.0, so the expected count of 0 covers the action with "Other"
    // alone.
    ScaledCounter scaled(view.get());
    view->scalePopUpAction(popUp);
    EXPECT_EQ(view->scaleFactor(), 4.0f);
    EXPECT_EQ(scaled.count, 0);
    // The message is compared word for word, so rewording it in the view means changing it here
    // too.
    EXPECT_EQ(log.count("Scale popup action: setting arbitrary zoom factors is not yet supported."),
              1);
}

TEST(ScalingScrollView, MagnifiesARealDocumentView)
{
    auto panel = core::make<ui::Panel>(core::Rect(100, 100, 340, 340), ui::TitledWindowMask);
    auto scroll = core::make<ScalingScrollView>(core::Rect(10, 10, 320, 320));
    auto document = core::make<SquareDocument>(core::Rect(0, 0, 200, 200));
    scroll->setDocumentView(document);
    panel->contentView()->addSubview(scroll);
    panel->makeKeyAndOrderFront(nullptr);
    // The counter has to exist before the first zoom, because that one is among the four counted
    // at the end.
    ScaledCounter scaled(scroll.get());

    ui::ClipView *clip = scroll->contentView();
    const core::Size frame = clip->frame().size;
    scroll->setScaleTitle("160%");
    // Zooming leaves the frame alone and shrinks the bounds: at 1.5 a clip view 300 wide would
    // show 200 document units.
    EXPECT_EQ(clip->bounds().size, (core::Size{frame.width / 1.5f, frame.height / 1.5f}));
    const QImage picture = ui::testing::snapshot(scroll.get(), "tessaline_zoom_160");
    const QRect square = ui::testing::areaOf(picture, Qt::blue);
    // The square's 100 units at 1.5 make 150 pixels each way, which still fits in the 320 wide
    // scroll view without being cut off.
    EXPECT_EQ(square.size(), QSize(150, 150));

    // 75 pixels right of and below the clip view's top left corner is (50, 50) of the document.
    const core::Rect clipFrame = clip->frame();
    // In an unflipped scroll view the top edge is maxY, so moving down means subtracting.
    const core::Point inScroll = {
        clipFrame.minX() + 75, scroll->isFlipped() ? clipFrame.minY() + 75 : clipFrame.maxY() - 75};
    ui::testing::click(scroll.get(), inScroll);
    // A tolerance of one unit leaves room for rounding to whole pixels.
    EXPECT_NEAR(document->clicked.x, 50, 1);
    EXPECT_NEAR(document->clicked.y, 50, 1);

    // From 1.5 this goes to 2.0, the repeated 2.0 changes nothing, zooming out returns to 1.5 and
    // the title gives 1.0. With the first "160%" that makes four real changes.
    scroll->zoomIn();
    scroll->setScaleFactor(2.0f);
    scroll->zoomOut();
    scroll->setScaleTitle("100%");
    EXPECT_EQ(ui::testing::areaOf(ui::testing::picture(scroll.get()), Qt::blue).size(),
              QSize(100, 100));
    // The document is asked to fit once per real change, in step with the notifications.
    EXPECT_EQ(document->resized, 4);
    EXPECT_EQ(scaled.count, 4);
    panel->close();
}

} // namespace zoomtest
