#include <platform/ui/app/Event.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ClipView.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/testing/Pictures.h>

#include <platform/core/runtime/Class.h>

#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// Fills its bounds red with a blue band along x 0..10, and records where it was clicked.
class PaintedDocument : public View
{
    CORE_OBJECT(PaintedDocument)
public:
    using View::View;
    bool flipped = true;
    core::Point clicked{-1, -1};
    bool isFlipped() const override { return flipped; }
    void drawRect(const core::Rect &) override
    {
        Color::redColor()->setFill();
        RectFill(bounds());
        Color::blueColor()->setFill();
        RectFill({0, 0, 10, bounds().height()});
    }
    void mouseDown(const core::Ref<Event> &event) override
    {
        clicked = convertPointFromView(event->locationInWindow(), nullptr);
    }
};

} // namespace

CORE_DEFINE_CLASS(PaintedDocument, View, "ScrollViewTestPaintedDocument") {}

// A clip view whose bounds are two thirds of its frame shows its document view 1.5 times as
// large, and a click on the magnified picture comes back in the document's own coordinates.
TEST(ScrollView, ZoomedClipViewScalesTheDocument)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 320, 200), TitledWindowMask);
    auto scroll = core::make<ScrollView>(core::Rect(10, 10, 300, 180));
    auto document = core::make<PaintedDocument>(core::Rect(0, 0, 100, 60));
    scroll->setDocumentView(document);
    ClipView *clip = scroll->contentView();
    const core::Size frame = clip->frame().size;
    clip->setBoundsSize({frame.width / 1.5, frame.height / 1.5});
    panel->contentView()->addSubview(scroll);
    panel->makeKeyAndOrderFront(nullptr);

    const QImage picture = snapshot(clip, QStringLiteral("scrollview-zoomed-clip"));
    const QRect red = areaOf(picture, Qt::red), blue = areaOf(picture, Qt::blue);
    EXPECT_EQ(red.width() + blue.width(), 150);
    EXPECT_EQ(blue, QRect(0, 0, 15, 90));
    EXPECT_EQ(red.height(), 90);

    // The window finds the document under a point of the magnified area.
    const core::Point inClip = {60 * 1.5, 30 * 1.5};
    const core::Point base = clip->convertPointToView({inClip.x / 1.5, inClip.y / 1.5}, nullptr);
    EXPECT_EQ(panel->contentView()->hitTest(base), document.get());
    click(document.get(), {40, 20});
    EXPECT_NEAR(document->clicked.x, 40, 1);
    EXPECT_NEAR(document->clicked.y, 20, 1);
    EXPECT_EQ(document->convertPointToView({40, 20}, clip), (core::Point{40, 20}));
    panel->close();
}

// Scrolling moves the clip view's bounds inside the document: constrained to it, shown by
// the scroller, and moved by the scroller and the wheel; a document that grows keeps the
// place shown.
TEST(ScrollView, ScrollsWithinTheDocument)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 200, 200), TitledWindowMask);
    auto scroll = core::make<ScrollView>(core::Rect(0, 0, 120, 100));
    scroll->setHasVerticalScroller(true);
    scroll->setBorderType(BorderType::LineBorder);
    auto document = core::make<PaintedDocument>(core::Rect(0, 0, 80, 400));
    scroll->setDocumentView(document);
    panel->contentView()->addSubview(scroll);
    panel->orderFront(nullptr);

    const core::Size content = scroll->contentSize();
    EXPECT_EQ(content, (core::Size{120 - 2 - ScrollView::scrollerWidth(), 98}));
    EXPECT_EQ(ScrollView::frameSizeForContentSize(content, false, true, BorderType::LineBorder),
              (core::Size{120, 100}));
    EXPECT_EQ(scroll->documentVisibleRect(), core::Rect(0, 0, 80, 98));

    scroll->scrollToPoint({0, 150});
    EXPECT_EQ(scroll->documentVisibleRect(), core::Rect(0, 150, 80, 98));
    // The scroller shows the place, and moving it scrolls.
    QScrollBar *bar = nullptr;
    for (QScrollBar *found : scroll->widget()->findChildren<QScrollBar *>())
        if (found->orientation() == Qt::Vertical)
            bar = found;
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), 150);
    EXPECT_EQ(bar->maximum(), 400 - 98);
    bar->setValue(40);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 40);
    scroll->scrollToPoint({0, 150});
    scroll->scrollToPoint({0, 1000});
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 400 - 98);
    scroll->scrollToPoint({-5, -5});
    EXPECT_EQ(scroll->documentVisibleRect().origin, (core::Point{0, 0}));

    // The wheel over the document, as real input: a notch upward shows a line scroll of what
    // lies above, a notch downward what lies below; a touchpad's pixels are taken as they
    // come; at 150% the same turn moves the document by as many of its own points.
    scroll->scrollToPoint({0, 100});
    scrollWheel(document.get(), {40, 140}, 3);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 70);
    scroll->setLineScroll(4);
    scrollWheel(document.get(), {40, 120}, -2);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 78);
    scrollTouchpad(document.get(), {40, 120}, 25);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 53);
    scroll->setLineScroll(10);
    const core::Size zoomed = scroll->contentView()->frame().size;
    scroll->contentView()->setBoundsSize({zoomed.width / 1.5, zoomed.height / 1.5});
    scroll->scrollToPoint({0, 100});
    scrollWheel(document.get(), {40, 120}, -1);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 110);
    scrollTouchpad(document.get(), {40, 120}, 15);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 100);
    scroll->contentView()->setBoundsSize(zoomed);

    document->setFrameSize({80, 100});
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 2);
    snapshot(scroll.get(), QStringLiteral("scrollview-scrolled"));
    panel->close();
}

// An unflipped document starts at its bottom and the scroller's top is the document's top.
TEST(ScrollView, UnflippedDocument)
{
    auto scroll = core::make<ScrollView>(core::Rect(0, 0, 100, 100));
    auto document = core::make<PaintedDocument>(core::Rect(0, 0, 100, 300));
    document->flipped = false;
    scroll->setDocumentView(document);
    EXPECT_FALSE(scroll->contentView()->isFlipped());
    EXPECT_EQ(scroll->documentVisibleRect(), core::Rect(0, 0, 100, 100));
    scroll->scrollToPoint({0, 200});
    EXPECT_EQ(scroll->documentVisibleRect(), core::Rect(0, 200, 100, 100));
}
