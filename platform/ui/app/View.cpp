/*
 * Keeps a tree of views over Qt widgets, where a view either makes its own ViewWidget, which
 * paints through drawRect, or wraps a foreign widget. Frames, bounds and scales are held in view
 * coordinates: applyGeometry rounds a frame to widget pixels, and takeGeometryFromWidget brings a
 * change made by Qt back. A superview holds references to its subviews, while the pointers upwards
 * are plain and must be cleared when a view leaves. Input events go to a foreign widget where
 * there is one, and otherwise climb the responder chain.
 */
#include "View.h"

#include "Drawer.h"
#include "Event.h"
#include "Guard_p.h"
#include "View_p.h"
#include "Window.h"
#include "Window_p.h"

#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/PainterCanvas.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>

#include <QHash>
#include <QImage>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

CORE_DEFINE_CLASS(View, Responder, "View")
{
    c.alias(QStringLiteral("NSView"));
    c.method("awakeFromNib", &View::awakeFromNib);
    // The tag crosses the runtime as long long and is narrowed to long, which has 32 bits on
    // Windows.
    c.method("setTag:", [](View &v, long long tag) { v.setTag(long(tag)); });
    c.method("tag", [](View &v) -> long long { return v.tag(); });
    c.method("setNeedsDisplay:", &View::setNeedsDisplay);
    c.method("display", &View::display);
    c.method("isFlipped", &View::isFlipped);
    c.method("isHidden", &View::isHidden);
    c.method("setHidden:", &View::setHidden);
}

namespace {

// Maps each widget to its view without owning either, so an entry must go when the widget or the
// view dies. Being a local static, the table exists from its first use on.
QHash<const QWidget *, View *> &widgetViews()
{
    static QHash<const QWidget *, View *> views;
    return views;
}

int rounded(double v)
{
    return int(std::lround(v));
}

} // namespace

namespace detail {

ViewWidget::ViewWidget(View *view) : _view(view)
{
    // Without tracking, Qt sends move events just while a button is held down, and mouseMoved
    // would miss the rest.
    setMouseTracking(true);
}

void ViewWidget::paintEvent(QPaintEvent *event)
{
    View *view = _view;
    if (!view)
        return;
    guarded([&] {
        // drawRect may run code that releases the view, so a reference holds it for the whole
        // paint.
        core::Ref<View> keep(view);
        View::Impl &d = view->impl();
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        const bool flipped = view->isFlipped();
        if (!flipped)
            PainterCanvas::makeUnflipped(painter, height());
        // Painter transforms act on a point in the reverse order of these calls: origin first,
        // then scale and zoom, then the flip. That is the same mapping as toWidget, so drawing and
        // geometry must be changed together.
        painter.scale(d.scaleX * d.zoomX, d.scaleY * d.zoomY);
        painter.translate(-d.boundsOrigin.x, -d.boundsOrigin.y);
        PainterCanvas canvas(painter, flipped);
        GraphicsContext context(canvas);
        GraphicsContext::Scope current(context);
        // The dirty rectangle is widened by one pixel to the right and below. A flip swaps top and
        // bottom, hence min and abs: in an unflipped view 100 pixels high, at scale 1 and origin
        // 0, the pixels (0, 0, 10, 10) become y 100 and 89, so drawRect gets (0, 89, 11, 11).
        const QRectF dirty = event->rect();
        core::Point a = d.fromWidget(dirty.topLeft());
        core::Point b = d.fromWidget(dirty.bottomRight() + QPointF(1, 1));
        view->drawRect(core::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                  std::abs(b.y - a.y)));
    });
}

} // namespace detail

// Geometry helpers.

core::Rect View::Impl::bounds() const
{
    // The size follows from the frame and the scale: a frame 200 wide with scaleX 2 has bounds 100
    // wide. Zoom has no part in it.
    return {boundsOrigin.x, boundsOrigin.y, frame.size.width / scaleX, frame.size.height / scaleY};
}

// With a bounds origin of 10, scale 2 and zoom 1, x = 15 lands on pixel 10. Widget pixels count
// downwards, so an unflipped view measures y from the bottom edge.
QPointF View::Impl::toWidget(core::Point p) const
{
    const double x = (p.x - boundsOrigin.x) * scaleX * zoomX;
    const double y = (p.y - boundsOrigin.y) * scaleY * zoomY;
    return {x, self->isFlipped() ? y : pixelHeight() - y};
}

// Undoes toWidget. The flip is undone first because it is done in pixels, before scale and zoom
// are divided out.
core::Point View::Impl::fromWidget(QPointF p) const
{
    const double y = self->isFlipped() ? p.y() : pixelHeight() - p.y();
    return {p.x() / (scaleX * zoomX) + boundsOrigin.x, y / (scaleY * zoomY) + boundsOrigin.y};
}

bool View::Impl::superviewIsFlipped() const
{
    // A window's base coordinates and a drawer's content area are unflipped.
    return superview && superview->isFlipped();
}

// The result is in the superview's units, so zoom, which belongs to the pixel mapping, is left
// out. When the two views differ in flipping, the distance counts from the far edge: for a frame
// with y 20 and height 100, t = 30 gives 120 - 30 = 90.
core::Point View::Impl::toSuperview(core::Point p) const
{
    const double u = (p.x - boundsOrigin.x) * scaleX;
    const double t = (p.y - boundsOrigin.y) * scaleY;
    const double y =
        superviewIsFlipped() == self->isFlipped() ? frame.origin.y + t : frame.maxY() - t;
    return {frame.origin.x + u, y};
}

core::Point View::Impl::fromSuperview(core::Point p) const
{
    const double u = p.x - frame.origin.x;
    const double t =
        superviewIsFlipped() == self->isFlipped() ? p.y - frame.origin.y : frame.maxY() - p.y;
    return {u / scaleX + boundsOrigin.x, t / scaleY + boundsOrigin.y};
}

// A Qt layout sets the geometry of the widgets it manages, so applyGeometry records its rectangle
// but does not move such a widget.
bool View::Impl::placedByLayout() const
{
    QWidget *parent = widget ? widget->parentWidget() : nullptr;
    return parent && parent->layout();
}

void View::Impl::applyGeometry()
{
    if (!widget || !superview)
        return;
    const View::Impl &s = superview->impl();
    const bool sf = superviewIsFlipped();
    // Picks the top left and bottom right corners as seen on screen; in an unflipped superview the
    // top edge is maxY.
    QPointF a = s.toWidget({frame.minX(), sf ? frame.minY() : frame.maxY()});
    QPointF b = s.toWidget({frame.maxX(), sf ? frame.maxY() : frame.minY()});
    // Edges are rounded, not sizes, so neighbours still touch: frames from 0 to 10.4 and from 10.4
    // to 20.8 get the pixel edges 0, 10 and 21, with no gap.
    const int left = rounded(std::min(a.x(), b.x())), top = rounded(std::min(a.y(), b.y()));
    const int right = rounded(std::max(a.x(), b.x())), bottom = rounded(std::max(a.y(), b.y()));
    QRect rect(left, top, std::max(0, right - left), std::max(0, bottom - top));
    if (widget->parentWidget() != superview->widget() && superview->widget()) {
        // A widget of an interface file may sit in a container without a view of its own.
        rect.moveTopLeft(widget->parentWidget()->mapFromGlobal(
            superview->widget()->mapToGlobal(rect.topLeft())));
    }
    // Recorded before setGeometry: if the change leads back into takeGeometryFromWidget, the
    // rectangle matches and the exact frame is not replaced by its rounded form.
    applied = rect;
    if (!placedByLayout() && widget->geometry() != rect)
        widget->setGeometry(rect);
}

void View::Impl::layoutSubviews()
{
    for (const auto &sub : subviews)
        sub->impl().applyGeometry();
}

void View::Impl::takeGeometryFromWidget()
{
    if (!widget)
        return;
    const QRect rect = widget->geometry();
    // An equal rectangle means that the widget still stands where it was last recorded, so there
    // is nothing to take over.
    if (rect == applied)
        return;
    applied = rect;
    if (!superview || !superview->widget())
        return;
    QWidget *superWidget = superview->widget();
    QPoint topLeft = rect.topLeft();
    // The widget may sit in a container inside the superview's widget, so its corner goes through
    // global coordinates.
    if (widget->parentWidget() && widget->parentWidget() != superWidget)
        topLeft = superWidget->mapFromGlobal(widget->parentWidget()->mapToGlobal(topLeft));
    const View::Impl &s = superview->impl();
    core::Point a = s.fromWidget(QPointF(topLeft));
    core::Point b = s.fromWidget(QPointF(topLeft) + QPointF(rect.width(), rect.height()));
    const core::Size oldSize = frame.size;
    frame = {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    // A mere move leaves the subviews alone, since child widgets travel with their parent.
    if (oldSize != frame.size) {
        if (autoresizesSubviews)
            self->resizeSubviewsWithOldSize(oldSize);
        layoutSubviews();
    }
}

// Clears the window's plain pointers to this view or to anything below it, which could otherwise
// dangle. It must run while the superview links still stand, because isDescendantOf climbs them.
// The first responder is dropped without being asked to resign.
void View::Impl::leavingWindow(Window *from)
{
    if (!from)
        return;
    Responder *first = from->firstResponder();
    if (auto *view = dynamic_cast<View *>(first); view && view->isDescendantOf(self))
        from->impl().firstResponder = nullptr;
    if (View *initial = from->initialFirstResponder(); initial && initial->isDescendantOf(self))
        from->impl().initialFirstResponder = nullptr;
    from->impl().forgetTrackingInside(self);
}

// Construction.

View::View() : d(std::make_unique<Impl>())
{
    init(nullptr, true, {});
}

View::View(const core::Rect &frame) : d(std::make_unique<Impl>())
{
    init(nullptr, true, frame);
}

View::View(QWidget *widget) : d(std::make_unique<Impl>())
{
    CORE_ASSERT(widget != nullptr);
    init(widget, false, {});
}

core::Ref<View> View::initWithFrame(const core::Rect &frame)
{
    return core::make<View>(frame);
}

// Ties the view to its widget. An own widget takes its size from the frame; a foreign one gives
// its present geometry as the frame, noted in applied so that it does not count as a change.
void View::init(QWidget *widget, bool own, const core::Rect &frame)
{
    d->self = this;
    d->ownWidget = own;
    if (own) {
        widget = new detail::ViewWidget(this);
        d->frame = frame;
        widget->resize(std::max(0, rounded(frame.width())), std::max(0, rounded(frame.height())));
    } else {
        const QRect g = widget->geometry();
        d->frame = {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
        d->applied = g;
        // A widget that has not been shown yet also reports isHidden(), so the attribute is needed
        // to tell an explicit hide from that.
        d->hidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    }
    d->widget = widget;
    widgetViews().insert(widget, this);
    // Qt may delete the widget first (with its window); the view then behaves as detached.
    d->destroyed = QObject::connect(widget, &QObject::destroyed, [](QObject *gone) {
        // By now the object is no longer a whole QWidget; the pointer serves as a key and is not
        // followed.
        widgetViews().remove(static_cast<QWidget *>(gone));
    });
}

View::~View()
{
    // Subviews may outlive this view through other references. Their link upwards is cut, and
    // their widgets are taken out so that deleting this widget does not delete them as its
    // children.
    for (const auto &sub : d->subviews) {
        View::Impl &s = sub->impl();
        s.superview = nullptr;
        if (s.widget && d->widget && s.widget->parentWidget() == d->widget) {
            s.widget->hide();
            s.widget->setParent(nullptr);
        }
    }
    d->subviews.clear();
    if (d->widget) {
        // The signal, the table entry and the drawing widget's link to the view are undone before
        // the delete, so nothing that happens during it reaches a half-destroyed view.
        QObject::disconnect(d->destroyed);
        widgetViews().remove(d->widget.data());
        if (auto *own = dynamic_cast<detail::ViewWidget *>(d->widget.data()))
            own->detach();
        // A foreign widget is deleted as well: handing one to a view hands over its ownership.
        delete d->widget.data();
    }
}

QWidget *View::widget() const
{
    return d->widget.data();
}

View *View::viewForWidget(const QWidget *widget)
{
    return widget ? widgetViews().value(widget, nullptr) : nullptr;
}

// Finds the nearest view at or above the widget. The window's own widget is still tried, but the
// search stops there and does not go on into the parent of a dialog.
View *View::viewContainingWidget(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (View *view = viewForWidget(w))
            return view;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Geometry.

core::Rect View::frame() const
{
    return d->frame;
}

void View::setFrame(const core::Rect &frame)
{
    // Each half applies itself and reports through frameChanged, so a change of both reports
    // twice, the first time with the new origin and the old size.
    setFrameOrigin(frame.origin);
    setFrameSize(frame.size);
}

void View::setFrameOrigin(core::Point origin)
{
    if (d->frame.origin == origin)
        return;
    d->frame.origin = origin;
    d->applyGeometry();
    if (d->frameChanged)
        d->frameChanged();
}

void View::setFrameSize(core::Size size)
{
    const core::Size old = d->frame.size;
    if (old == size)
        return;
    d->frame.size = size;
    // Inside a superview the pixel size depends on the superview's mapping. A view attached
    // directly to a window does not resize its widget here.
    if (d->superview)
        d->applyGeometry();
    else if (d->widget && !d->window)
        d->widget->resize(std::max(0, rounded(size.width)), std::max(0, rounded(size.height)));
    if (d->autoresizesSubviews)
        resizeSubviewsWithOldSize(old);
    // Needed even for subviews whose frames stay the same: in an unflipped view that grows from
    // 100 to 120, a subview with y 10 and height 20 moves from pixel 70 to pixel 90.
    d->layoutSubviews();
    if (d->ownWidget && d->widget)
        d->widget->update();
    if (d->frameChanged)
        d->frameChanged();
}

core::Rect View::bounds() const
{
    return d->bounds();
}

// Shifts what the view shows without touching any subview's frame; the subviews' widgets are
// placed anew because their pixels depend on the origin.
void View::setBoundsOrigin(core::Point origin)
{
    if (d->boundsOrigin == origin)
        return;
    d->boundsOrigin = origin;
    d->layoutSubviews();
    setNeedsDisplay(true);
}

void View::setBoundsSize(core::Size size)
{
    // The size is kept as a scale: a frame 200 wide with bounds 100 wide gives 2. A later change
    // of frame keeps that scale, so the bounds grow with it. An empty frame side gives scale 1.
    CORE_ASSERT(size.width > 0 && size.height > 0);
    d->scaleX = d->frame.size.width > 0 ? d->frame.size.width / size.width : 1.0;
    d->scaleY = d->frame.size.height > 0 ? d->frame.size.height / size.height : 1.0;
    d->layoutSubviews();
    setNeedsDisplay(true);
}

bool View::isFlipped() const
{
    return false;
}

// Hierarchy.

View *View::superview() const
{
    return d->superview;
}

core::Ref<core::Array> View::subviews() const
{
    return core::Array::withRefs(d->subviews);
}

void View::addSubview(const core::Ref<View> &view)
{
    CORE_ASSERT(view);
    // A view placed inside itself or its own descendant would close a loop, and the walks up
    // through the superviews would not end.
    CORE_ASSERT(view.get() != this && !isDescendantOf(view.get()));
    // The argument may refer to the very entry in the old superview's list that the removal
    // erases, so a copy keeps the view alive.
    core::Ref<View> keep = view;
    if (view->d->superview)
        view->removeFromSuperviewWithoutNeedingDisplay();
    view->d->superview = this;
    // The end of the list is the front: hitTest tries the last subview first. Adding a view again
    // to the same superview moves it there.
    d->subviews.push_back(view);
    if (view->d->widget && d->widget) {
        // A widget already somewhere below this one keeps its place, such as in a container.
        // setParent hides a widget, so it is shown again afterwards unless the view is hidden.
        if (view->d->widget->parentWidget() != d->widget &&
            !d->widget->isAncestorOf(view->d->widget))
            view->d->widget->setParent(d->widget);
        view->d->applyGeometry();
        if (!view->d->hidden)
            view->d->widget->show();
    }
}

void View::removeFromSuperview()
{
    // Read first, since the removal clears the link.
    View *super = d->superview;
    removeFromSuperviewWithoutNeedingDisplay();
    if (super)
        super->setNeedsDisplay(true);
}

void View::removeFromSuperviewWithoutNeedingDisplay()
{
    View *super = d->superview;
    if (!super)
        return;
    // Erasing the list entry may drop the last reference to this view, and the lines after it
    // still use its members.
    core::Ref<View> keep(this);
    // Must come before the superview link is cut, as window() finds the window by climbing to the
    // root.
    d->leavingWindow(window());
    auto &list = super->d->subviews;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const core::Ref<View> &v) { return v.get() == this; }),
               list.end());
    d->superview = nullptr;
    if (d->widget) {
        d->widget->hide();
        d->widget->setParent(nullptr);
    }
}

// A view counts as its own descendant; addSubview and leavingWindow rely on that.
bool View::isDescendantOf(const View *view) const
{
    for (const View *v = this; v; v = v->d->superview)
        if (v == view)
            return true;
    return false;
}

// The window is read from the root of the tree, so a detached subtree answers whatever its own
// root holds.
Window *View::window() const
{
    const View *v = this;
    while (v->d->superview)
        v = v->d->superview;
    return v->d->window;
}

long View::tag() const
{
    return d->tag;
}

void View::setTag(long tag)
{
    d->tag = tag;
}

// Searches depth first, this view before its subviews, so with duplicate tags the first in that
// order wins.
View *View::viewWithTag(long tag)
{
    if (this->tag() == tag)
        return this;
    for (const auto &sub : d->subviews)
        if (View *found = sub->viewWithTag(tag))
            return found;
    return nullptr;
}

// The point is in the superview's coordinates and is converted once per level. As the frame is
// tested first, the part of a subview that sticks out of this view cannot be hit.
View *View::hitTest(core::Point point)
{
    if (d->hidden || !d->frame.containsPoint(point))
        return nullptr;
    const core::Point own = d->fromSuperview(point);
    for (auto it = d->subviews.rbegin(); it != d->subviews.rend(); ++it)
        if (View *hit = (*it)->hitTest(own))
            return hit;
    return this;
}

// Conversions: every view maps its points to its superview's; two views meet in the
// window's base coordinates.

namespace {

core::Point toBase(const View *view, core::Point p)
{
    // The root has no superview and its last step treats the outside as unflipped, which yields
    // the window's base coordinates.
    for (const View *v = view; v; v = v->superview())
        p = v->impl().toSuperview(p);
    return p;
}

core::Point fromBase(const View *view, core::Point p)
{
    // The way down must begin at the root, but the links lead upwards, so the chain is collected
    // and then walked backwards.
    std::vector<const View *> chain;
    for (const View *v = view; v; v = v->superview())
        chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->impl().fromSuperview(p);
    return p;
}

core::Rect rectThrough(const core::Rect &r, const std::function<core::Point(core::Point)> &map)
{
    // Two opposite corners are enough because the mappings shift, scale and flip but do not
    // rotate. A flip may swap them: y 10 and 30 mapped to 90 and 70 give y 70 with height 20.
    core::Point a = map(r.origin);
    core::Point b = map({r.maxX(), r.maxY()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

} // namespace

core::Point View::convertPointFromView(core::Point point, const View *view) const
{
    // A null view stands for the window's base coordinates, here and in convertPointToView.
    return fromBase(this, view ? toBase(view, point) : point);
}

core::Point View::convertPointToView(core::Point point, const View *view) const
{
    const core::Point base = toBase(this, point);
    return view ? fromBase(view, base) : base;
}

core::Rect View::convertRectFromView(const core::Rect &rect, const View *view) const
{
    return rectThrough(rect, [&](core::Point p) { return convertPointFromView(p, view); });
}

core::Rect View::convertRectToView(const core::Rect &rect, const View *view) const
{
    return rectThrough(rect, [&](core::Point p) { return convertPointToView(p, view); });
}

core::Rect View::visibleRect() const
{
    if (!window())
        return {};
    // Starts from the whole bounds and cuts them by those of each superview, converted into this
    // view's coordinates. One hidden view on the way up, this one included, leaves nothing.
    core::Rect visible = bounds();
    for (const View *v = this; v; v = v->d->superview) {
        if (v->d->hidden)
            return {};
        if (v != this)
            visible = visible.intersection(convertRectFromView(v->bounds(), v));
        if (visible.isEmpty())
            return {};
    }
    return visible;
}

// Autoresizing.

unsigned View::autoresizingMask() const
{
    return d->autoresizingMask;
}

void View::setAutoresizingMask(unsigned mask)
{
    d->autoresizingMask = mask;
}

bool View::autoresizesSubviews() const
{
    return d->autoresizesSubviews;
}

void View::setAutoresizesSubviews(bool flag)
{
    d->autoresizesSubviews = flag;
}

void View::resizeSubviewsWithOldSize(core::Size oldSize)
{
    const auto subviews = d->subviews; // a subview may leave while it resizes
    for (const auto &sub : subviews)
        sub->resizeWithOldSuperviewSize(oldSize);
}

namespace {

// Shares the change equally among the flexible parts of one axis.
void share(double delta, bool minMargin, bool size, bool maxMargin, double &origin, double &length)
{
    // If the width grows by 30 with a flexible min margin and size, each takes 15: the origin
    // moves by 15 and the length grows by 15. A flexible max margin takes its part without a
    // write, as it is what remains. Shrinking stops at length 0.
    const int parts = int(minMargin) + int(size) + int(maxMargin);
    if (parts == 0 || delta == 0)
        return;
    const double each = delta / parts;
    if (minMargin)
        origin += each;
    if (size)
        length = std::max(0.0, length + each);
}

} // namespace

void View::resizeWithOldSuperviewSize(core::Size oldSize)
{
    if (!d->superview)
        return;
    const unsigned mask = d->autoresizingMask;
    const core::Size now = d->superview->bounds().size;
    // The old size comes in the superview's frame units, while subview frames live in its bounds,
    // so it is divided by the scale. At scale 2, a superview that grows from 200 to 300 gives a
    // change of 50, not 100.
    const core::Size old = {oldSize.width / d->superview->d->scaleX,
                            oldSize.height / d->superview->d->scaleY};
    core::Rect f = d->frame;
    share(now.width - old.width, mask & ViewMinXMargin, mask & ViewWidthSizable,
          mask & ViewMaxXMargin, f.origin.x, f.size.width);
    share(now.height - old.height, mask & ViewMinYMargin, mask & ViewHeightSizable,
          mask & ViewMaxYMargin, f.origin.y, f.size.height);
    setFrame(f);
}

// Display.

bool View::isHidden() const
{
    return d->hidden;
}

void View::setHidden(bool flag)
{
    if (d->hidden == flag)
        return;
    d->hidden = flag;
    // A hidden view must not stay the first responder, nor may anything inside it.
    if (flag)
        d->leavingWindow(window());
    // A widget without a parent would open as a window of its own, so it is shown just when the
    // view has a superview or a window.
    if (d->widget)
        d->widget->setVisible(!flag && (d->superview || d->window));
}

void View::setNeedsDisplay(bool flag)
{
    // A false flag does nothing: an update already asked for still takes place.
    if (flag && d->widget)
        d->widget->update();
}

void View::setNeedsDisplayInRect(const core::Rect &rect)
{
    if (!d->widget)
        return;
    QPointF a = d->toWidget(rect.origin);
    QPointF b = d->toWidget({rect.maxX(), rect.maxY()});
    // In an unflipped view the two corners come out upside down, which normalized() repairs.
    // toAlignedRect grows outwards to whole pixels, so partly covered ones are repainted too.
    d->widget->update(QRectF(a, b).normalized().toAlignedRect());
}

void View::display()
{
    // repaint draws before it returns, whereas update, used by setNeedsDisplay, waits for the
    // event loop and merges requests.
    if (d->widget)
        d->widget->repaint();
}

void View::drawRect(const core::Rect &) {}

// Renders the widget and its children onto transparent pixels, without the window background. The
// image's size is that of the bounds, not the pixel count: 200 pixels over bounds 100 wide give an
// image 100 wide. Without a widget the result is null.
core::Ref<Image> View::imageOfBounds()
{
    if (!d->widget)
        return nullptr;
    QImage pixels(d->widget->size(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    d->widget->render(&pixels, QPoint(), QRegion(), QWidget::DrawChildren);
    auto image = core::make<Image>();
    image->addRepresentation(BitmapImageRep::initWithQImage(pixels));
    image->setSize(bounds().size);
    return image;
}

// Responder.

Responder *View::nextResponder() const
{
    // A view inside another climbs to its superview; the later links matter for the root alone,
    // where a drawer comes before the window.
    if (d->superview)
        return d->superview;
    if (d->drawer)
        return d->drawer;
    return d->window;
}

bool View::acceptsFirstResponder() const
{
    // A view with its own widget refuses unless a subclass says otherwise; one over a foreign
    // widget follows that widget's focus policy.
    return !d->ownWidget && d->widget && d->widget->focusPolicy() != Qt::NoFocus;
}

bool View::acceptsFirstMouse(const core::Ref<Event> &)
{
    return false;
}

namespace {

// Hands the Qt event of a view over a foreign widget to that widget; whether it did.
// Afterwards the event no longer carries the Qt event, so nothing delivers it twice.
bool passToWidget(const View::Impl &d, const core::Ref<Event> &event, bool *accepted = nullptr)
{
    if (d.ownWidget || !d.widget || !event)
        return false;
    QEvent *qtEvent = event->qtEvent();
    auto *receiver = qobject_cast<QWidget *>(event->qtReceiver());
    // The receiver must be this view's widget or lie inside it, so an event that climbed here from
    // elsewhere is not pushed into the wrong widget.
    if (!qtEvent || !receiver || !(receiver == d.widget || d.widget->isAncestorOf(receiver)))
        return false;
    event->setQtEvent(nullptr, nullptr);
    const bool took = detail::deliverNatively(receiver, qtEvent);
    if (accepted)
        *accepted = took;
    return true;
}

} // namespace

void View::mouseDown(const core::Ref<Event> &event)
{
    // Once the widget has been handed a mouse event, the climb ends, whether the widget accepted
    // it or not. The other mouse handlers follow the same rule.
    if (!passToWidget(*d, event))
        Responder::mouseDown(event);
}

void View::mouseDragged(const core::Ref<Event> &event)
{
    if (!passToWidget(*d, event))
        Responder::mouseDragged(event);
}

void View::mouseUp(const core::Ref<Event> &event)
{
    if (!passToWidget(*d, event))
        Responder::mouseUp(event);
}

void View::mouseMoved(const core::Ref<Event> &event)
{
    if (!passToWidget(*d, event))
        Responder::mouseMoved(event);
}

void View::rightMouseDown(const core::Ref<Event> &event)
{
    if (!passToWidget(*d, event))
        Responder::rightMouseDown(event);
}

void View::rightMouseDragged(const core::Ref<Event> &event)
{
    if (!passToWidget(*d, event))
        Responder::rightMouseDragged(event);
}

void View::rightMouseUp(const core::Ref<Event> &event)
{
    if (!passToWidget(*d, event))
        Responder::rightMouseUp(event);
}

void View::scrollWheel(const core::Ref<Event> &event)
{
    bool accepted = false;
    // Unlike a mouse event, a scroll that the widget was given but ignored climbs on, so an outer
    // view can take it. The Qt event is cleared by then, so the views above treat it as an event
    // of their own.
    if (!passToWidget(*d, event, &accepted) || !accepted)
        Responder::scrollWheel(event);
}

void View::keyDown(const core::Ref<Event> &event)
{
    bool accepted = false;
    // A key that the widget ignores climbs as well and may reach noResponderFor at the end of the
    // chain.
    if (!passToWidget(*d, event, &accepted) || !accepted)
        Responder::keyDown(event);
}

void View::keyUp(const core::Ref<Event> &event)
{
    bool accepted = false;
    if (!passToWidget(*d, event, &accepted) || !accepted)
        Responder::keyUp(event);
}

bool View::performKeyEquivalent(const core::Ref<Event> &event)
{
    // A hidden view shuts its whole subtree out of the search. Otherwise the subviews are asked
    // from back to front, and the first that answers true ends it.
    if (d->hidden)
        return false;
    const auto subviews = d->subviews; // a view may leave while it acts
    for (const auto &sub : subviews)
        if (sub->performKeyEquivalent(event))
            return true;
    return false;
}

void View::awakeFromNib() {}

} // namespace ui
