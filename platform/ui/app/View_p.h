#pragma once

#include "View.h"

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

namespace ui {

class Drawer;

namespace detail {

// The widget of a view that draws itself: it paints through the view's drawRect and
// leaves every input event to the layer's routing (reached natively, it ignores them).
class ViewWidget final : public QWidget
{
public:
    explicit ViewWidget(View *view);
    void detach() { _view = nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    View *_view; // not owned: the view owns this widget
};

} // namespace detail

struct View::Impl
{
    View *self;               // not owned: the view this is part of
    QPointer<QWidget> widget; // owned by the view; null once Qt deleted it
    QMetaObject::Connection destroyed;
    bool ownWidget = false; // a ViewWidget: drawn by drawRect
    core::Rect frame;
    double scaleX = 1, scaleY = 1; // frame size over bounds size
    core::Point boundsOrigin;      // a clip view scrolls by moving it
    // Widget pixels per unit of the frame: a clip view whose bounds are scaled shows its
    // document view magnified by it; 1 for every other view.
    double zoomX = 1, zoomY = 1;
    // Told after the frame changed: a clip view watching its document view.
    std::function<void()> frameChanged;
    View *superview = nullptr; // not owned: the superview holds this view
    std::vector<core::Ref<View>> subviews;
    Window *window = nullptr; // not owned: set by the window on its content view
    Drawer *drawer = nullptr; // not owned: set by the drawer on its content view
    unsigned autoresizingMask = 0;
    bool autoresizesSubviews = true;
    long tag = -1;
    bool hidden = false;
    QRect applied; // the widget geometry last given or taken
    QStringList draggedTypes;
    unsigned enteredOperation = 0; // what draggingEntered answered for the drag over it

    [[nodiscard]] core::Rect bounds() const;
    // The widget's height in pixels.
    [[nodiscard]] double pixelHeight() const { return frame.size.height * zoomY; }
    // Own coordinates to the widget's pixels and back.
    [[nodiscard]] QPointF toWidget(core::Point p) const;
    [[nodiscard]] core::Point fromWidget(QPointF p) const;
    // Own coordinates to the superview's (the window's base coordinates for a content
    // view) and back.
    [[nodiscard]] core::Point toSuperview(core::Point p) const;
    [[nodiscard]] core::Point fromSuperview(core::Point p) const;
    [[nodiscard]] bool superviewIsFlipped() const;
    // Whether Qt's layout of the parent widget places the widget.
    [[nodiscard]] bool placedByLayout() const;

    // Gives the widget the geometry of the frame (unless a layout places it).
    void applyGeometry();
    void layoutSubviews();
    // Takes the frame from the widget after Qt moved or resized it.
    void takeGeometryFromWidget();
    // The view joins or leaves a window: the window forgets a first responder inside it.
    void leavingWindow(Window *window);
};

} // namespace ui
