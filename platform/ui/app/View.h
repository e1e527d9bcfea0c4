#pragma once

#include <platform/ui/UIExport.h>

#include "Responder.h"

#include <platform/core/values/Geometry.h>

#include <QStringList>

#include <memory>

class QWidget;

namespace core {
class Array;
}

namespace ui {

class DraggingInfo;
class Image;
class Pasteboard;
class Window;

// Autoresizing masks, the platform's values: which of a view's margins and sizes follow a
// change of its superview's size.
inline constexpr unsigned ViewNotSizable = 0;
inline constexpr unsigned ViewMinXMargin = 1;
inline constexpr unsigned ViewWidthSizable = 2;
inline constexpr unsigned ViewMaxXMargin = 4;
inline constexpr unsigned ViewMinYMargin = 8;
inline constexpr unsigned ViewHeightSizable = 16;
inline constexpr unsigned ViewMaxYMargin = 32;

// A rectangle of a window that draws itself and takes events, over one Qt widget that the
// view owns. Coordinates are in points: the frame is in the superview's coordinates, the
// bounds are the view's own. A view is unflipped unless isFlipped answers YES: its origin
// is then at the bottom left and y grows upward (the layer converts at the Qt border); a
// flipped view has its origin at the top left and y growing downward. A bounds size other
// than the frame size scales the view's own drawing and the points it receives (not its
// subviews, which draw by their own bounds).
//
// The view owns its subviews; the superview and the window are plain pointers that the
// hierarchy clears. When Qt deletes the widget first, the view is detached: it keeps its
// frame and subviews but draws and receives nothing.
//
// Views over a Qt widget of a subclass's own (controls, tables, the text view) pass the
// mouse, key and scroll events that reach their entry points on to that widget's own
// handling, so an override that calls the base gets the widget's behaviour.
class UI_EXPORT View : public Responder
{
    CORE_OBJECT(View)
public:
    View();
    explicit View(const core::Rect &frame);
    ~View() override;
    static core::Ref<View> initWithFrame(const core::Rect &frame);

    // Geometry. setFrame sets origin and size through the two below.
    [[nodiscard]] core::Rect frame() const;
    void setFrame(const core::Rect &frame);
    virtual void setFrameOrigin(core::Point origin);
    virtual void setFrameSize(core::Size size);
    // Origin (0, 0) unless setBoundsOrigin moved it; the frame's size unless setBoundsSize
    // scaled it. The scale stays when the frame size changes.
    [[nodiscard]] core::Rect bounds() const;
    virtual void setBoundsOrigin(core::Point origin);
    virtual void setBoundsSize(core::Size size);
    [[nodiscard]] virtual bool isFlipped() const;

    // The hierarchy. addSubview takes the view out of its old superview first.
    [[nodiscard]] View *superview() const;
    [[nodiscard]] core::Ref<core::Array> subviews() const;
    void addSubview(const core::Ref<View> &view);
    void removeFromSuperview();
    void removeFromSuperviewWithoutNeedingDisplay();
    [[nodiscard]] bool isDescendantOf(const View *view) const;
    // The window the view is in; nullptr when none.
    [[nodiscard]] Window *window() const;
    // -1 unless set; interface files set it.
    [[nodiscard]] virtual long tag() const;
    void setTag(long tag);
    // This view or the first descendant (depth first) with the tag; nullptr when none.
    [[nodiscard]] View *viewWithTag(long tag);
    // The deepest visible descendant (or this view) under the point, given in the
    // superview's coordinates; nullptr when the point is outside.
    [[nodiscard]] View *hitTest(core::Point point);

    // Conversions between this view's coordinates and another view's in the same window;
    // nil means the window's base coordinates.
    [[nodiscard]] core::Point convertPointFromView(core::Point point, const View *view) const;
    [[nodiscard]] core::Point convertPointToView(core::Point point, const View *view) const;
    [[nodiscard]] core::Rect convertRectFromView(const core::Rect &rect, const View *view) const;
    [[nodiscard]] core::Rect convertRectToView(const core::Rect &rect, const View *view) const;
    // The part of the bounds that the superviews do not cut off; empty when hidden or
    // outside a window.
    [[nodiscard]] core::Rect visibleRect() const;

    [[nodiscard]] unsigned autoresizingMask() const;
    void setAutoresizingMask(unsigned mask);
    // YES by default.
    [[nodiscard]] bool autoresizesSubviews() const;
    void setAutoresizesSubviews(bool flag);
    // Called after the frame size changed: each subview is told resizeWithOldSuperviewSize,
    // which applies its autoresizing mask (the change is shared equally among the flexible
    // margins and sizes).
    virtual void resizeSubviewsWithOldSize(core::Size oldSize);
    virtual void resizeWithOldSuperviewSize(core::Size oldSize);

    [[nodiscard]] bool isHidden() const;
    void setHidden(bool flag);

    // Drawing happens when the window is painted; these only ask for it. display draws
    // at once.
    void setNeedsDisplay(bool flag);
    void setNeedsDisplayInRect(const core::Rect &rect);
    void display();
    // Draws the part of the bounds given, with the view's canvas current in the graphics
    // context (flipped as the view is, scaled by its bounds); nothing by default.
    virtual void drawRect(const core::Rect &rect);
    // The whole bounds as drawn now, subviews included, as a raster image of the bounds'
    // size in points; nil for a detached view.
    [[nodiscard]] core::Ref<Image> imageOfBounds();

    // Responder: the next responder is the superview (the window for a content view). A
    // view over a Qt widget of a subclass's own accepts first responder when its widget
    // takes the focus; one that draws itself does not, unless a subclass says so.
    [[nodiscard]] Responder *nextResponder() const override;
    [[nodiscard]] bool acceptsFirstResponder() const override;
    // Whether a click into a window that is not key is delivered here too; NO by default.
    [[nodiscard]] virtual bool acceptsFirstMouse(const core::Ref<Event> &event);
    void mouseDown(const core::Ref<Event> &event) override;
    void mouseDragged(const core::Ref<Event> &event) override;
    void mouseUp(const core::Ref<Event> &event) override;
    void mouseMoved(const core::Ref<Event> &event) override;
    void rightMouseDown(const core::Ref<Event> &event) override;
    void rightMouseDragged(const core::Ref<Event> &event) override;
    void rightMouseUp(const core::Ref<Event> &event) override;
    void scrollWheel(const core::Ref<Event> &event) override;
    void keyDown(const core::Ref<Event> &event) override;
    void keyUp(const core::Ref<Event> &event) override;
    // Offered a key down before the first responder and the menus get it: a view that acts
    // on the key (a button whose key equivalent it is) answers YES. By default the
    // subviews are asked in turn.
    virtual bool performKeyEquivalent(const core::Ref<Event> &event);

    // Drag and drop, as a destination: the view receives the calls below only for drags
    // that offer one of the registered types, in the platform's order (entered, updated
    // while it moves, then exited, or prepare, perform and conclude on a drop).
    void registerForDraggedTypes(const QStringList &types);
    void unregisterDraggedTypes();
    [[nodiscard]] QStringList registeredDraggedTypes() const;
    // The operation the view would take; none by default.
    virtual unsigned draggingEntered(DraggingInfo *sender);
    // What draggingEntered answered, by default.
    virtual unsigned draggingUpdated(DraggingInfo *sender);
    virtual void draggingExited(DraggingInfo *sender);
    // YES by default.
    virtual bool prepareForDragOperation(DraggingInfo *sender);
    // NO by default: the view took nothing.
    virtual bool performDragOperation(DraggingInfo *sender);
    virtual void concludeDragOperation(DraggingInfo *sender);

    // Starts a drag of the pasteboard's contents from the mouse event's place, showing the
    // image with its bottom-left corner at the point (in the view's coordinates) as it
    // follows the pointer. The operations are those the source allows
    // (draggingSourceOperationMaskForLocal: of a DraggingSource; every operation
    // otherwise); the source is not retained beyond the drag.
    void dragImageAtOffsetEventPasteboardSourceSlideBack(const core::Ref<Image> &image,
                                                         core::Point at, core::Size offset,
                                                         const core::Ref<Event> &event,
                                                         const core::Ref<Pasteboard> &pasteboard,
                                                         core::Object *source, bool slideBack);

    // Sent by the interface-file loader once everything of the file is connected.
    virtual void awakeFromNib();

    // The Qt widget; nullptr once Qt deleted it.
    [[nodiscard]] QWidget *widget() const;
    // The view that owns the widget; nullptr when none.
    [[nodiscard]] static View *viewForWidget(const QWidget *widget);
    // The view of the widget or of its nearest ancestor that has one.
    [[nodiscard]] static View *viewContainingWidget(const QWidget *widget);

    struct Impl;
    [[nodiscard]] Impl &impl() const { return *d; }

protected:
    // Takes a widget that a subclass made (or that an interface file made) and owns it from
    // now on; the frame follows the widget's geometry. Its events reach the view's entry
    // points, whose defaults hand them back to the widget.
    explicit View(QWidget *widget);

private:
    void init(QWidget *widget, bool own, const core::Rect &frame);
    std::unique_ptr<Impl> d;
};

} // namespace ui
