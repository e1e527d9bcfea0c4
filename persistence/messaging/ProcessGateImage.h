#pragma once

#include <persistence/KeelstoneExport.h>

#include <persistence/archive/FBArchiving.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

namespace core {
class Data;
}

namespace keelstone {

// An image as it crosses the process gate by copy: the data from which the image reader
// makes the same picture again (a PDF or EPS document as it was read, else the first
// bitmap as TIFF). The persistence layer knows no images; the tools and the application
// make it from their images and read it back. nil data stands for no image.
class KEELSTONE_EXPORT ProcessGateImage : public core::Object, public FBArchiving
{
    CORE_OBJECT(ProcessGateImage)
public:
    ProcessGateImage() = default;
    explicit ProcessGateImage(core::Ref<core::Data> data);

    [[nodiscard]] const core::Ref<core::Data> &imageData() const { return _data; }

    // Text archive: "data".
    void encodeWithFBArchiver(FBArchiver &archiver) const override;
    core::Id initWithFBUnarchiver(FBUnarchiver &unarchiver) override;
    bool isCodable() const override { return true; }

private:
    core::Ref<core::Data> _data;
};

} // namespace keelstone
