#pragma once

#include "Control.h"
#include "ImageCell.h"

namespace ui {

// A view that draws an image with its image cell: scaled and aligned in its bounds, framed
// as its frame style says. An editable image view takes images dropped on it (with the
// dragging of the pasteboard layer); the value is the image.
class UI_EXPORT ImageView : public Control
{
    CORE_OBJECT(ImageView)
public:
    ImageView();
    explicit ImageView(const core::Rect &frame);
    ~ImageView() override;

    [[nodiscard]] core::Ref<Image> image() const;
    void setImage(const core::Ref<Image> &image);
    [[nodiscard]] bool isEditable() const;
    void setEditable(bool flag);
    [[nodiscard]] ImageScaling imageScaling() const;
    void setImageScaling(ImageScaling scaling);
    [[nodiscard]] ImageAlignment imageAlignment() const;
    void setImageAlignment(ImageAlignment alignment);
    [[nodiscard]] ImageFrameStyle imageFrameStyle() const;
    void setImageFrameStyle(ImageFrameStyle style);

    void drawRect(const core::Rect &rect) override;

    // Dropped TIFF data or an image file becomes the image of an editable view;
    // concludeDragOperation: is left to subclasses, which see the new image there.
    unsigned draggingEntered(DraggingInfo *sender) override;
    bool performDragOperation(DraggingInfo *sender) override;

protected:
    void updateWidget() override;

private:
    [[nodiscard]] ImageCell &imageCell() const;
};

} // namespace ui
