/*
 * Lays out a clip view and two Qt scroll bars inside a frame and keeps the bars and the clip
 * view's position in step. Changes to the frame, border, document or scroller flags go to tile,
 * which places the parts and ends in reflectScrolledClipView, where the bars take their range and
 * value from the clip view. A moved bar goes the other way, through scrollerMoved to the clip
 * view's scrollToPoint, and the wheel ends there too. The _reflecting flag separates the two
 * directions. Bar values are whole screen pixels, while clip view bounds are document units, so
 * each crossing multiplies or divides by the clip view's scale.
 */
#include "ScrollView.h"

#include "ClipView.h"
#include "ControlWidgets_p.h"

#include <platform/ui/graphics/Color.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Guard_p.h>
#include <platform/ui/app/View_p.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>

#include <QApplication>
#include <QFrame>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace ui {

CORE_DEFINE_CLASS(ScrollView, View, "ScrollView")
{
    c.alias(QStringLiteral("NSScrollView"));
    c.method("setHasVerticalScroller:", &ScrollView::setHasVerticalScroller);
    c.method("setHasHorizontalScroller:", &ScrollView::setHasHorizontalScroller);
}

struct ScrollView::Scrollers
{
    QPointer<QFrame> frame; // the view's widget
    QPointer<QScrollBar> vertical;
    QPointer<QScrollBar> horizontal;
};

namespace {

int pixels(double v)
{
    // Rounds to the nearest pixel, halves away from zero, so 2.5 becomes 3; a plain cast would cut
    // 2.9 to 2.
    return int(std::lround(v));
}

} // namespace

ScrollView::ScrollView() : View(new QFrame())
{
    init();
}

ScrollView::ScrollView(const core::Rect &frame) : View(new QFrame())
{
    init();
    setFrame(frame);
}

ScrollView::~ScrollView()
{
    // The bars are children of the frame widget and may outlive this body. Their connections
    // capture this, so a late valueChanged would otherwise reach a partly destroyed object.
    for (QScrollBar *bar : {_scrollers->vertical.data(), _scrollers->horizontal.data()})
        if (bar)
            QObject::disconnect(bar, nullptr, nullptr, nullptr);
    // Others may still hold a reference to the clip view, so its plain pointer back must not be
    // left dangling.
    if (_contentView)
        _contentView->_scrollView = nullptr;
}

void ScrollView::init()
{
    // Must come before setContentView, which runs tile, and tile reads the bars through
    // _scrollers.
    _scrollers = std::make_unique<Scrollers>();
    auto *frame = static_cast<QFrame *>(widget());
    frame->setFrameStyle(QFrame::NoFrame);
    frame->setLineWidth(1);
    _scrollers->frame = frame;
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        auto *bar = new QScrollBar(orientation, frame);
        bar->hide();
        QObject::connect(bar, &QScrollBar::valueChanged,
                         [this] { detail::guarded([this] { scrollerMoved(); }); });
        (orientation == Qt::Vertical ? _scrollers->vertical : _scrollers->horizontal) = bar;
    }
    setContentView(core::make<ClipView>());
}

double ScrollView::scrollerWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

core::Size ScrollView::frameSizeForContentSize(core::Size contentSize, bool hasHorizontalScroller,
                                               bool hasVerticalScroller, BorderType borderType)
{
    // The border counts on both sides, and a vertical scroller adds width while a horizontal one
    // adds height. With a border width of 1 and scrollers 16 wide, a 200 by 100 content with just
    // a vertical scroller needs 218 by 102.
    const double border = 2 * borderWidthOf(borderType);
    return {contentSize.width + border + (hasVerticalScroller ? scrollerWidth() : 0),
            contentSize.height + border + (hasHorizontalScroller ? scrollerWidth() : 0)};
}

void ScrollView::setContentView(const core::Ref<ClipView> &clipView)
{
    CORE_ASSERT(clipView);
    if (clipView == _contentView)
        return;
    if (_contentView) {
        // The old clip view is unlinked first, so that it no longer points to a scroll view it has
        // left.
        _contentView->_scrollView = nullptr;
        _contentView->removeFromSuperview();
    }
    _contentView = clipView;
    _contentView->_scrollView = this;
    // tile alone sets the clip view's frame, so autoresizing must not change it as well.
    _contentView->setAutoresizingMask(ViewNotSizable);
    addSubview(_contentView);
    tile();
}

View *ScrollView::documentView() const
{
    return _contentView->documentView();
}

void ScrollView::setDocumentView(const core::Ref<View> &view)
{
    _contentView->setDocumentView(view);
    // A new document may be larger or smaller, which changes the scroller ranges and, with
    // autohiding, which scrollers are shown.
    tile();
}

core::Size ScrollView::contentSize() const
{
    return _contentView->frame().size;
}

core::Rect ScrollView::documentVisibleRect() const
{
    return _contentView->documentVisibleRect();
}

void ScrollView::setHasVerticalScroller(bool flag)
{
    _hasVertical = flag;
    tile();
}

void ScrollView::setHasHorizontalScroller(bool flag)
{
    _hasHorizontal = flag;
    tile();
}

void ScrollView::setAutohidesScrollers(bool flag)
{
    _autohides = flag;
    tile();
}

void ScrollView::setBorderType(BorderType type)
{
    _borderType = type;
    if (_scrollers->frame) {
        _scrollers->frame->setFrameStyle(detail::frameStyleOf(type));
        _scrollers->frame->setLineWidth(1);
    }
    tile();
}

core::Ref<Color> ScrollView::backgroundColor() const
{
    return _contentView->backgroundColor();
}

void ScrollView::setBackgroundColor(const core::Ref<Color> &color)
{
    _contentView->setBackgroundColor(color);
}

bool ScrollView::drawsBackground() const
{
    return _contentView->drawsBackground();
}

void ScrollView::setDrawsBackground(bool flag)
{
    _contentView->setDrawsBackground(flag);
}

void ScrollView::tile()
{
    if (!_contentView)
        return;
    const core::Size size = frame().size;
    const double border = borderWidthOf(_borderType);
    const double bar = scrollerWidth();
    const core::Size inner = {std::max(0.0, size.width - 2 * border),
                              std::max(0.0, size.height - 2 * border)};
    // The document's size in the clip view's units shown on screen.
    const core::Rect document = _contentView->documentRect();
    const double sx = _contentView->impl().scaleX, sy = _contentView->impl().scaleY;
    bool vertical = _hasVertical, horizontal = _hasHorizontal;
    // Each scroller takes room from the other, so the vertical one is decided twice. With an inner
    // size of 100 by 100, scrollers 16 wide and a 110 by 90 document at scale 1, the first test
    // hides the vertical one, the width needs the horizontal one, and 90 > 84 then shows the
    // vertical one too. The last test can turn it on just when the horizontal one is already on,
    // so that one needs no second test.
    if (_autohides) {
        vertical = vertical && document.height() * sy > inner.height;
        horizontal = horizontal && document.width() * sx > inner.width - (vertical ? bar : 0);
        vertical = _hasVertical && document.height() * sy > inner.height - (horizontal ? bar : 0);
    }
    const double w = std::max(0.0, inner.width - (vertical ? bar : 0));
    const double h = std::max(0.0, inner.height - (horizontal ? bar : 0));
    // The scroll view is unflipped: the horizontal scroller lies along the bottom.
    _contentView->setFrame(core::Rect(border, border + (horizontal ? bar : 0), w, h));
    if (QScrollBar *v = _scrollers->vertical) {
        // Qt measures y from the top, the clip view's frame from the bottom. With height 100,
        // border 1 and a horizontal scroller 16 high, h is 82: the clip view spans 17 to 99 from
        // the bottom, and the scroller starts at 83 from the top.
        v->setGeometry(pixels(border + w), pixels(border), pixels(bar), pixels(h));
        v->setVisible(vertical);
    }
    if (QScrollBar *hz = _scrollers->horizontal) {
        hz->setGeometry(pixels(border), pixels(border + h), pixels(w), pixels(bar));
        hz->setVisible(horizontal);
    }
    reflectScrolledClipView(_contentView.get());
}

void ScrollView::reflectScrolledClipView(ClipView *clipView)
{
    if (clipView != _contentView.get() || _reflecting)
        return;
    // setRange and setValue can emit valueChanged. Without the flag, scrollerMoved would scroll
    // the clip view back to the position rounded to whole pixels.
    _reflecting = true;
    const core::Rect document = clipView->documentRect();
    const core::Rect shown = clipView->bounds();
    const double sx = clipView->impl().scaleX, sy = clipView->impl().scaleY;
    if (QScrollBar *hz = _scrollers->horizontal) {
        // The range is the hidden part of the document in screen pixels, and 0 when it all fits. A
        // document 1000 wide with 200 shown at scale 2 gives 0 to 1600, a page step of 400 and,
        // with a line scroll of 10, a single step of 20.
        hz->setRange(0, pixels(std::max(0.0, document.width() - shown.width()) * sx));
        hz->setPageStep(std::max(1, pixels(shown.width() * sx)));
        hz->setSingleStep(std::max(1, pixels(_lineScroll * sx)));
        hz->setValue(pixels((shown.minX() - document.minX()) * sx));
    }
    if (QScrollBar *v = _scrollers->vertical) {
        // The scroller's top is the document's top: its start when flipped, its end when not.
        const double fromTop =
            clipView->isFlipped() ? shown.minY() - document.minY() : document.maxY() - shown.maxY();
        v->setRange(0, pixels(std::max(0.0, document.height() - shown.height()) * sy));
        v->setPageStep(std::max(1, pixels(shown.height() * sy)));
        v->setSingleStep(std::max(1, pixels(_lineScroll * sy)));
        v->setValue(pixels(fromTop * sy));
    }
    _reflecting = false;
}

void ScrollView::scrollToPoint(core::Point point)
{
    _contentView->scrollToPoint(point);
}

void ScrollView::scrollerMoved()
{
    if (_reflecting || !_contentView)
        return;
    ClipView *clip = _contentView.get();
    const core::Rect document = clip->documentRect();
    const core::Rect shown = clip->bounds();
    const double sx = clip->impl().scaleX, sy = clip->impl().scaleY;
    // Starts from the current origin, so an axis whose bar no longer exists stays where it is.
    core::Point origin = shown.origin;
    if (QScrollBar *hz = _scrollers->horizontal)
        origin.x = document.minX() + hz->value() / sx;
    if (QScrollBar *v = _scrollers->vertical) {
        const double fromTop = v->value() / sy;
        // The inverse of fromTop in reflectScrolledClipView. In an unflipped document from 0 to
        // 1000 with 200 shown at scale 1, a value of 300 gives y = 500; the shown part then ends
        // at 700, which is 300 from the top again.
        origin.y = clip->isFlipped() ? document.minY() + fromTop
                                     : document.maxY() - shown.height() - fromTop;
    }
    clip->scrollToPoint(origin);
}

void ScrollView::resizeSubviewsWithOldSize(core::Size)
{
    // Takes the place of resizing by the subviews' masks: the whole layout follows from the new
    // frame.
    tile();
}

void ScrollView::scrollWheel(const core::Ref<Event> &event)
{
    ClipView *clip = _contentView.get();
    // Without a document there is nothing to scroll here, so the event goes to the base class.
    if (!clip->documentView()) {
        View::scrollWheel(event);
        return;
    }
    // Lines move by the line scroll in the document's points; a touchpad's points are
    // those of the screen, which a zoomed clip view shows magnified. Positive deltas show
    // what lies to the left and above.
    const double sx = clip->impl().scaleX, sy = clip->impl().scaleY;
    const double dx =
        event->hasPreciseScrollingDeltas() ? event->deltaX() / sx : event->deltaX() * _lineScroll;
    const double dy =
        event->hasPreciseScrollingDeltas() ? event->deltaY() / sy : event->deltaY() * _lineScroll;
    core::Point origin = clip->bounds().origin;
    origin.x -= dx;
    // Moving up lowers y in a flipped view and raises it in an unflipped one. A deltaY of 3 lines
    // with a line scroll of 10 moves 30 points; a precise delta of 30 at scale 2 moves 15.
    origin.y += clip->isFlipped() ? -dy : dy;
    clip->scrollToPoint(origin);
}

} // namespace ui
