#pragma once

#include "Cell.h"

#include <platform/ui/graphics/ImageScaling.h>

namespace ui {

// Where an image that does not fill its rectangle sits, the platform's values.
enum class ImageAlignment
{
    Center = 0,
    Top = 1,
    TopLeft = 2,
    TopRight = 3,
    Left = 4,
    Bottom = 5,
    BottomLeft = 6,
    BottomRight = 7,
    Right = 8
};

// The frame drawn around the image, the platform's values.
enum class ImageFrameStyle
{
    None = 0,
    Photo = 1,
    GrayBezel = 2,
    Groove = 3,
    Button = 4
};

// A cell that shows an image (its object value) scaled and aligned in its rectangle: the
// cell of an image view and of image columns.
class UI_EXPORT ImageCell : public Cell
{
    CORE_OBJECT(ImageCell)
public:
    ImageCell();
    ImageCell(const ImageCell &other) = default;
    ~ImageCell() override;

    [[nodiscard]] core::Id objectValue() const override;
    void setObjectValue(const core::Id &object) override;

    [[nodiscard]] ImageScaling imageScaling() const { return _scaling; }
    void setImageScaling(ImageScaling scaling);
    [[nodiscard]] ImageAlignment imageAlignment() const { return _imageAlignment; }
    void setImageAlignment(ImageAlignment alignment);
    [[nodiscard]] ImageFrameStyle imageFrameStyle() const { return _frameStyle; }
    void setImageFrameStyle(ImageFrameStyle style);

    // Where the image draws in the frame, in the frame's coordinates; the zero rectangle
    // without an image. The view's flippedness says which edge is the top.
    [[nodiscard]] core::Rect imageRectForBounds(const core::Rect &frame, bool flipped) const;

    [[nodiscard]] core::Size cellSize() const override;
    void drawWithFrameInView(const core::Rect &frame, View *view) override;
    void drawInteriorWithFrameInView(const core::Rect &frame, View *view) override;
    core::Id copy() const override;

private:
    ImageScaling _scaling = ImageScaling::ProportionallyDown;
    ImageAlignment _imageAlignment = ImageAlignment::Center;
    ImageFrameStyle _frameStyle = ImageFrameStyle::None;
};

} // namespace ui
