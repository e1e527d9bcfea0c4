#pragma once

#include <platform/ui/app/View.h>

#include <memory>

namespace ui {

// Subviews side by side (vertical dividers) or one above the other, with dividers the user
// drags, over a splitter. The caller adds subviews with addSubview and sets their frames;
// adjustSubviews shares the split view among them in proportion to those frames' widths (or
// heights), and a resize of the split view keeps the proportions.
class UI_EXPORT SplitView : public View
{
    CORE_OBJECT(SplitView)
public:
    SplitView();
    explicit SplitView(const core::Rect &frame);
    ~SplitView() override;

    // NO (one above the other) unless set.
    [[nodiscard]] bool isVertical() const;
    void setVertical(bool flag);
    [[nodiscard]] double dividerThickness() const;
    void adjustSubviews();

    [[nodiscard]] bool isFlipped() const override { return true; }
    void resizeSubviewsWithOldSize(core::Size oldSize) override;

    struct Widgets;

private:
    std::unique_ptr<Widgets> _widgets;
};

} // namespace ui
