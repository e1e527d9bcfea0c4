// Small control services: sizing to the content, refusing first responder, and a scroll view
// subclass that acts before the horizontal scroller changes.
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ImageView.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Image.h>

#include <platform/core/runtime/Argument.h>
#include <platform/core/runtime/Class.h>

#include <QComboBox>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

namespace controlfitting {

// Records the flag it was given and what the scroller showed before.
class WatchingScrollView : public ui::ScrollView
{
    CORE_OBJECT(WatchingScrollView)
public:
    using ui::ScrollView::ScrollView;
    std::vector<std::pair<bool, bool>> calls; // flag, scroller shown before
    void setHasHorizontalScroller(bool flag) override
    {
        calls.emplace_back(flag, hasHorizontalScroller());
        ui::ScrollView::setHasHorizontalScroller(flag);
    }
};

CORE_DEFINE_CLASS(WatchingScrollView, ui::ScrollView, "ControlFittingWatchingScrollView") {}

TEST(ControlFitting, SizeToFitTakesTheContentSize)
{
    auto popUp = core::make<ui::PopUpButton>(core::Rect(0, 0, 1, 1));
    popUp->addItemsWithTitles({"50%", "A much longer title than the others", "1000%"});
    popUp->sizeToFit();
    const QSize hint = popUp->widget()->sizeHint();
    EXPECT_EQ(popUp->frame().size, (core::Size{double(hint.width()), double(hint.height())}));
    EXPECT_GT(hint.width(), popUp->widget()->fontMetrics().horizontalAdvance(
                                "A much longer title than the others"));

    // A control that draws itself through its cell takes the cell's size.
    auto imageView = core::make<ui::ImageView>(core::Rect(0, 0, 1, 1));
    imageView->setImage(ui::Image::initWithSize({30, 20}));
    imageView->sizeToFit();
    EXPECT_EQ(imageView->frame().size, imageView->cell()->cellSize());
    EXPECT_EQ(imageView->frame().size, (core::Size{30, 20}));
}

TEST(ControlFitting, AControlThatRefusesFirstResponder)
{
    auto panel = core::make<ui::Panel>(core::Rect(100, 100, 200, 100), ui::TitledWindowMask);
    auto field = core::make<ui::TextField>(core::Rect(10, 10, 100, 22));
    auto popUp = core::make<ui::PopUpButton>(core::Rect(10, 50, 100, 24));
    popUp->addItemsWithTitles({"one", "two"});
    panel->contentView()->addSubview(field);
    panel->contentView()->addSubview(popUp);
    panel->makeKeyAndOrderFront(nullptr);

    // Refusing keeps Qt's focus away from the widget too; accepting again restores its policy.
    const Qt::FocusPolicy policy = popUp->widget()->focusPolicy();
    ASSERT_TRUE(popUp->acceptsFirstResponder());
    popUp->setRefusesFirstResponder(true);
    EXPECT_TRUE(popUp->refusesFirstResponder());
    EXPECT_FALSE(popUp->acceptsFirstResponder());
    EXPECT_EQ(popUp->widget()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(field->acceptsFirstResponder());
    popUp->setRefusesFirstResponder(false);
    EXPECT_TRUE(popUp->acceptsFirstResponder());
    EXPECT_EQ(popUp->widget()->focusPolicy(), policy);
    panel->close();
}

TEST(ControlFitting, TheHorizontalScrollerIsReachedThroughTheBase)
{
    auto view = core::make<WatchingScrollView>(core::Rect(0, 0, 100, 100));
    static_cast<ui::ScrollView *>(view.get())->setHasHorizontalScroller(true);
    view->perform("setHasHorizontalScroller:", {core::Argument::fromBool(false)});
    EXPECT_EQ(view->calls, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_FALSE(view->hasHorizontalScroller());
}

} // namespace controlfitting
