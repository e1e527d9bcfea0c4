#pragma once

#include "BorderType.h"

#include <platform/ui/app/View.h>

#include <memory>

namespace ui {

class ClipView;
class Color;

// A view that shows part of a larger document view through its clip view (the content
// view), with a vertical and a horizontal scroller when asked. The content size is what the
// clip view gets of the frame once the border and the scrollers are taken off. Rulers are
// flags kept for the callers; no ruler is shown. The clip view is owned.
class UI_EXPORT ScrollView : public View
{
    CORE_OBJECT(ScrollView)
public:
    ScrollView();
    explicit ScrollView(const core::Rect &frame);
    ~ScrollView() override;

    // The width a scroller takes.
    [[nodiscard]] static double scrollerWidth();
    // The frame a scroll view needs to give its clip view the content size.
    [[nodiscard]] static core::Size frameSizeForContentSize(core::Size contentSize,
                                                            bool hasHorizontalScroller,
                                                            bool hasVerticalScroller,
                                                            BorderType borderType);

    [[nodiscard]] ClipView *contentView() const { return _contentView.get(); }
    // Replaces the clip view; its document view goes with it.
    void setContentView(const core::Ref<ClipView> &clipView);
    [[nodiscard]] View *documentView() const;
    void setDocumentView(const core::Ref<View> &view);
    [[nodiscard]] core::Size contentSize() const;
    [[nodiscard]] core::Rect documentVisibleRect() const;

    [[nodiscard]] bool hasVerticalScroller() const { return _hasVertical; }
    void setHasVerticalScroller(bool flag);
    [[nodiscard]] bool hasHorizontalScroller() const { return _hasHorizontal; }
    // Virtual: a subclass may act before the scroller changes.
    virtual void setHasHorizontalScroller(bool flag);
    // Hides a scroller while the document fits; NO by default.
    [[nodiscard]] bool autohidesScrollers() const { return _autohides; }
    void setAutohidesScrollers(bool flag);
    [[nodiscard]] BorderType borderType() const { return _borderType; }
    void setBorderType(BorderType type);
    [[nodiscard]] core::Ref<Color> backgroundColor() const;
    void setBackgroundColor(const core::Ref<Color> &color);
    [[nodiscard]] bool drawsBackground() const;
    void setDrawsBackground(bool flag);

    [[nodiscard]] bool hasHorizontalRuler() const { return _hasHorizontalRuler; }
    void setHasHorizontalRuler(bool flag) { _hasHorizontalRuler = flag; }
    [[nodiscard]] bool rulersVisible() const { return _rulersVisible; }
    void setRulersVisible(bool flag) { _rulersVisible = flag; }

    // Points of the document the scroller arrows and the wheel move; 10 unless set.
    [[nodiscard]] double lineScroll() const { return _lineScroll; }
    void setLineScroll(double value) { _lineScroll = value; }

    // Lays out the clip view and the scrollers for the frame and the flags.
    void tile();
    // The scrollers show where the clip view is in its document.
    void reflectScrolledClipView(ClipView *clipView);
    // Scrolls the document so that the point of it is at the clip view's origin.
    void scrollToPoint(core::Point point);

    void resizeSubviewsWithOldSize(core::Size oldSize) override;
    void scrollWheel(const core::Ref<Event> &event) override;

    struct Scrollers;

private:
    void init();
    void scrollerMoved();

    core::Ref<ClipView> _contentView;
    std::unique_ptr<Scrollers> _scrollers;
    BorderType _borderType = BorderType::NoBorder;
    bool _hasVertical = false;
    bool _hasHorizontal = false;
    bool _autohides = false;
    bool _hasHorizontalRuler = false;
    bool _rulersVisible = false;
    double _lineScroll = 10;
    bool _reflecting = false;
};

} // namespace ui
