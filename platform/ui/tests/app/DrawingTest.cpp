#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>

#include <QImage>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// Fills the rectangle (0, 0, 10, 10) in red through the current context.
class SquareView : public View
{
    CORE_OBJECT(SquareView)
public:
    using View::View;
    bool flipped = false;
    bool sawFlippedContext = false;
    bool isFlipped() const override { return flipped; }
    void drawRect(const core::Rect &) override
    {
        sawFlippedContext = GraphicsContext::currentContext()->isFlipped();
        Color::redColor()->set();
        RectFill({0, 0, 10, 10});
    }
};

// The red area of the picture.
QRect redArea(const QImage &picture)
{
    QRect area;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == QColor(Qt::red))
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

CORE_DEFINE_CLASS(SquareView, View, "DrawingTestSquareView") {}

// drawRect draws with the view's canvas current: at the bottom left of an unflipped view, at
// the top left of a flipped one, and twice as large in a view whose bounds are half its frame.
TEST(Drawing, DrawRectDrawsInTheViewsOwnCoordinates)
{
    struct Case
    {
        const char *name;
        bool flipped;
        double boundsScale;
        QRect red;
    };
    const Case cases[] = {
        {"drawing-unflipped", false, 1.0, QRect(0, 90, 10, 10)},
        {"drawing-flipped", true, 1.0, QRect(0, 0, 10, 10)},
        {"drawing-half-bounds", false, 0.5, QRect(0, 80, 20, 20)},
    };
    for (const Case &c : cases) {
        auto panel = core::make<Panel>(core::Rect(100, 100, 140, 120), TitledWindowMask);
        auto view = core::make<SquareView>(core::Rect(20, 10, 100, 100));
        view->flipped = c.flipped;
        if (c.boundsScale != 1.0)
            view->setBoundsSize({100 * c.boundsScale, 100 * c.boundsScale});
        panel->contentView()->addSubview(view);
        panel->orderFront(nullptr);
        const QImage picture = snapshot(view.get(), QString::fromLatin1(c.name));
        EXPECT_EQ(redArea(picture), c.red) << c.name;
        EXPECT_EQ(view->sawFlippedContext, c.flipped) << c.name;
        EXPECT_EQ(GraphicsContext::currentContext(), nullptr) << "the context before is back";
        // The view sits 20 from the left and 10 from the bottom of the content area.
        const QImage whole = snapshot(panel.get(), QString::fromLatin1(c.name) + "-window");
        EXPECT_EQ(redArea(whole), c.red.translated(20, 10)) << c.name;
        panel->orderOut(nullptr);
    }
}

TEST(Drawing, PointsConvertBetweenFlippedAndUnflippedViews)
{
    auto window = core::make<Panel>(core::Rect(0, 0, 200, 200), TitledWindowMask);
    auto outer = core::make<SquareView>(core::Rect(10, 20, 150, 150)); // unflipped
    auto inner = core::make<SquareView>(core::Rect(30, 40, 100, 80));
    inner->flipped = true;
    outer->addSubview(inner);
    window->contentView()->addSubview(outer);
    // The flipped view's origin is its top left: 40 + 80 above the outer view's bottom.
    EXPECT_EQ(inner->convertPointToView({0, 0}, outer.get()), core::Point(30, 120));
    EXPECT_EQ(inner->convertPointToView({5, 10}, nullptr), core::Point(45, 130));
    EXPECT_EQ(inner->convertPointFromView({45, 130}, nullptr), core::Point(5, 10));
    EXPECT_EQ(outer->hitTest({45, 130}), inner.get());
    EXPECT_EQ(outer->hitTest({15, 25}), outer.get());
    EXPECT_EQ(inner->convertRectToView({0, 0, 10, 10}, outer.get()), core::Rect(30, 110, 10, 10));
    // A view whose superview cuts it off sees only the part inside.
    inner->setFrameOrigin({100, 100});
    EXPECT_EQ(inner->visibleRect(), core::Rect(0, 30, 50, 50));
    // The image of the whole bounds.
    auto image = inner->imageOfBounds();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (core::Size{100, 80}));
}
