#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

namespace core {
class Data;
}

namespace quillary {

class SubprocessController;

// What a job tool reaches of the application: the root object of the job's connection,
// served under ProcessGateProtocol alone. The job dictionary and the three print operations
// go to the window that made the gate; images are rendered here. Once the window has let the
// gate go (invalidate), the window's operations answer nothing.
class QUILLARYAPP_EXPORT ProcessGate : public core::Object
{
    CORE_OBJECT(ProcessGate)
public:
    ProcessGate() = default;
    explicit ProcessGate(SubprocessController *subprocessController);

    void invalidate() { _subprocessController = nullptr; }

    [[nodiscard]] core::Id userInfo();
    void printString(const core::Id &text);
    void printLocalizedString(const core::Id &key);
    void printLocalizedStringArgument(const core::Id &key, const core::Id &argument);
    // The image's TIFF data; empty data for no image or data no image reader takes.
    [[nodiscard]] core::Ref<core::Data> TIFFRepresentationForImage(const core::Id &image);

private:
    // not owned: the window owns the gate and clears this when the job ends
    SubprocessController *_subprocessController = nullptr;
};

} // namespace quillary
