#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/ui/controls/ActionCell.h>

namespace ui {
class Color;
}

namespace panelore {

// A table cell that draws an icon (the cell's image) at the left of its frame and its text
// in the rest. The icon sits at the bottom left of the frame in a flipped view, as in a
// table, and is left out when it does not fit the frame; the text then starts after the
// icon's width all the same. Without an icon the text takes the whole frame. The cell
// holds its icon: a shared class-wide image and one made for a row are both safe.
class PANELORE_EXPORT FBImageTextCell : public ui::ActionCell
{
    CORE_OBJECT(FBImageTextCell)
public:
    FBImageTextCell();
    FBImageTextCell(const FBImageTextCell &other) = default;
    ~FBImageTextCell() override;

    // A new cell with empty text.
    static core::Ref<FBImageTextCell> cell();
    static core::Ref<FBImageTextCell> initTextCell(const QString &text);
    // A text cell reading "Unknown"; the image is not taken (setImage sets the icon).
    static core::Ref<FBImageTextCell> initImageCell(const core::Ref<ui::Image> &image);

    // The icon; the cell stays a text cell.
    void setImage(const core::Ref<ui::Image> &image) override;
    // The text takes the system font of 12 points and that colour: its attributed string
    // value is the same characters with them, and the cell draws it so.
    void setForegroundColor(const core::Ref<ui::Color> &color);

    // Works out the icon and text rectangles for the frame.
    void layoutCell(const core::Rect &frame);
    // The icon, when it is visible, with its bottom-left corner at the frame's bottom left
    // (in a flipped view).
    void drawImagesWithFrameInView(const core::Rect &frame, ui::View *view);
    void drawInteriorWithFrameInView(const core::Rect &frame, ui::View *view) override;

    // The rectangles of the last layout, and whether the icon fitted.
    [[nodiscard]] core::Rect iconRect() const { return _iconRect; }
    [[nodiscard]] core::Rect textRect() const { return _textRect; }
    [[nodiscard]] bool iconVisible() const { return _iconVisible; }

    core::Id copy() const override;

private:
    core::Rect _iconRect;
    core::Rect _textRect;
    bool _iconVisible = false;
};

} // namespace panelore
