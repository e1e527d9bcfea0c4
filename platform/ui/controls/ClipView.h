#pragma once

#include <platform/ui/app/View.h>

namespace ui {

class Color;
class ScrollView;

// The view through which a scroll view shows part of its document view. Scrolling moves
// the clip view's bounds origin; a bounds size other than the frame size shows the
// document view magnified by frame over bounds (a factor of 1.5 for bounds of two thirds of
// the frame), both when it draws and when it takes the mouse. The clip view is flipped as
// its document view is and fills its background with its colour (white) when the document
// view leaves room. The document view is owned as a subview.
class UI_EXPORT ClipView : public View
{
    CORE_OBJECT(ClipView)
public:
    ClipView();
    explicit ClipView(const core::Rect &frame);
    ~ClipView() override;

    [[nodiscard]] View *documentView() const { return _documentView.get(); }
    void setDocumentView(const core::Ref<View> &view);

    // The document view's frame; the zero rectangle without one.
    [[nodiscard]] core::Rect documentRect() const;
    // The part of the document view shown, in its coordinates.
    [[nodiscard]] core::Rect documentVisibleRect() const;
    // The nearest origin that keeps the bounds inside the document (or at its start when
    // the document is smaller).
    [[nodiscard]] core::Point constrainScrollPoint(core::Point point) const;
    // Moves the bounds origin there (constrained) and lets the scroll view show it.
    void scrollToPoint(core::Point point);

    [[nodiscard]] core::Ref<Color> backgroundColor() const;
    void setBackgroundColor(const core::Ref<Color> &color);
    [[nodiscard]] bool drawsBackground() const { return _drawsBackground; }
    void setDrawsBackground(bool flag);

    [[nodiscard]] bool isFlipped() const override;
    void setBoundsSize(core::Size size) override;
    void setFrameSize(core::Size size) override;
    void drawRect(const core::Rect &rect) override;

private:
    friend class ScrollView;
    void documentFrameChanged();
    void applyZoom();

    core::Ref<View> _documentView;
    core::Ref<Color> _backgroundColor;
    bool _drawsBackground = true;
    ScrollView *_scrollView = nullptr; // not owned: the scroll view that holds this clip view
};

} // namespace ui
