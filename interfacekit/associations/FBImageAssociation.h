#pragma once

#include "FBAssociation.h"

namespace ui {
class DraggingInfo;
class ImageView;
} // namespace ui

namespace panelore {

// Binds an image view to the key of a group's selected object ("value"): an image shows
// as itself; data is read first as a serialized file wrapper (a regular file shows as the
// image of its contents, or its icon when they are no image) and otherwise as image data.
// Stored data comes from other users: it is read only through the platform's bounded
// readers, and anything they refuse shows no image. The view is editable only while the
// group has a selected object. A drop writes the view's new image into an image attribute,
// or the contents of the dropped file into a data attribute. The association is the
// view's target (no action); the view hands it concludeDragOperation.
class PANELORE_EXPORT FBImageAssociation : public FBAssociation
{
    CORE_OBJECT(FBImageAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBImageAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    void concludeDragOperation(ui::DraggingInfo *sender);
    [[nodiscard]] std::optional<bool>
    shouldDisplayGroupChangeSelection(keelstone::FBDisplayGroup &group) override;

    [[nodiscard]] ui::ImageView *imageView() const;
};

} // namespace panelore
