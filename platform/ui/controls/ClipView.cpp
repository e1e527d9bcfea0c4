/*
 * Shows part of a document view by moving the origin of its own bounds, and magnifies it by the
 * scale between bounds and frame. A new document, a change of the document's frame and a change of
 * this view's size all end in documentFrameChanged, which pulls the origin back into range and has
 * the scroll view, if there is one, reflect it. The callback placed in the document view captures
 * a bare pointer to this object, so it is cleared before the two part.
 */
#include "ClipView.h"

#include "ScrollView.h"

#include <platform/ui/app/View_p.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>

#include <platform/core/runtime/Class.h>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(ClipView, View, "ClipView")
{
    c.alias(QStringLiteral("NSClipView"));
}

ClipView::ClipView() = default;

ClipView::ClipView(const core::Rect &frame) : View(frame) {}

// The document view may be held elsewhere and live on, so it must not keep a callback into a
// destroyed clip view or the zoom it was given here.
ClipView::~ClipView()
{
    if (_documentView) {
        View::Impl &doc = _documentView->impl();
        doc.frameChanged = nullptr;
        doc.zoomX = doc.zoomY = 1;
    }
}

void ClipView::setDocumentView(const core::Ref<View> &view)
{
    if (view == _documentView)
        return;
    if (_documentView) {
        View::Impl &old = _documentView->impl();
        old.frameChanged = nullptr;
        old.zoomX = old.zoomY = 1;
        if (_documentView->superview() == this)
            _documentView->removeFromSuperview();
    }
    _documentView = view;
    setBoundsOrigin({});
    if (view) {
        addSubview(view);
        view->impl().frameChanged = [this] { documentFrameChanged(); };
        applyZoom();
    }
    documentFrameChanged();
    setNeedsDisplay(true);
}

core::Rect ClipView::documentRect() const
{
    return _documentView ? _documentView->frame() : core::Rect();
}

core::Rect ClipView::documentVisibleRect() const
{
    if (!_documentView)
        return {};
    return _documentView->convertRectFromView(bounds(), this).intersection(_documentView->bounds());
}

core::Point ClipView::constrainScrollPoint(core::Point point) const
{
    const core::Rect document = documentRect();
    const core::Size size = bounds().size;
    // std::clamp needs an upper bound no less than the lower, which the max ensures. A document
    // from 0 to 300 in bounds 100 wide gives 200, so a point at 250 goes to 200; a document from 0
    // to 50 gives 0 and stays at its start.
    const double maxX = std::max(document.minX(), document.maxX() - size.width);
    const double maxY = std::max(document.minY(), document.maxY() - size.height);
    return {std::clamp(point.x, document.minX(), maxX), std::clamp(point.y, document.minY(), maxY)};
}

void ClipView::scrollToPoint(core::Point point)
{
    setBoundsOrigin(constrainScrollPoint(point));
    if (_scrollView)
        _scrollView->reflectScrolledClipView(this);
}

core::Ref<Color> ClipView::backgroundColor() const
{
    return _backgroundColor ? _backgroundColor : Color::whiteColor();
}

void ClipView::setBackgroundColor(const core::Ref<Color> &color)
{
    _backgroundColor = color;
    setNeedsDisplay(true);
}

void ClipView::setDrawsBackground(bool flag)
{
    _drawsBackground = flag;
    setNeedsDisplay(true);
}

bool ClipView::isFlipped() const
{
    return _documentView && _documentView->isFlipped();
}

void ClipView::setBoundsSize(core::Size size)
{
    // The base class takes the size first, because applyZoom reads this view's scale and the
    // constraint reads its new bounds.
    View::setBoundsSize(size);
    applyZoom();
    documentFrameChanged();
}

void ClipView::setFrameSize(core::Size size)
{
    View::setFrameSize(size);
    documentFrameChanged();
}

void ClipView::drawRect(const core::Rect &rect)
{
    if (!_drawsBackground)
        return;
    backgroundColor()->setFill();
    RectFill(rect);
}

void ClipView::documentFrameChanged()
{
    const core::Point origin = bounds().origin;
    const core::Point constrained = constrainScrollPoint(origin);
    // The scroll view is told below even when the origin stays, since the document's size may have
    // changed.
    if (constrained != origin)
        setBoundsOrigin(constrained);
    if (_scrollView)
        _scrollView->reflectScrolledClipView(this);
}

void ClipView::applyZoom()
{
    if (!_documentView)
        return;
    // The document view's widget already spans the magnified frame (its place comes
    // through this view's bounds); its own drawing and points follow the same factor.
    View::Impl &doc = _documentView->impl();
    doc.zoomX = impl().scaleX;
    doc.zoomY = impl().scaleY;
    doc.applyGeometry();
    doc.layoutSubviews();
    _documentView->setNeedsDisplay(true);
}

} // namespace ui
