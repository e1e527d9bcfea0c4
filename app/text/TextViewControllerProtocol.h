#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/runtime/Fwd.h>

namespace keelstone {
class FBEditingContext;
class FBGlobalID;
} // namespace keelstone

namespace tessaline {
class Body;
}

namespace quillary {

// What a body text view asks of its controller (its delegate): the section editor's and the
// body controller. The view holds its controller without owning it.
class QUILLARYAPP_EXPORT TextViewControllerProtocol
{
public:
    virtual ~TextViewControllerProtocol();

    // The attributes of text typed into an empty text.
    [[nodiscard]] virtual core::Ref<core::Dictionary> attributesForFirstCharacter() = 0;
    // The body of the text where its characters name none; nil when there is none.
    [[nodiscard]] virtual core::Ref<tessaline::Body> body() = 0;
    [[nodiscard]] virtual core::Ref<keelstone::FBEditingContext> editingContext() = 0;
    // The session the text belongs to, not owned; nil when there is none.
    [[nodiscard]] virtual core::Object *sessionController() = 0;
    virtual void
    completeLinkCreationForTargetWithGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) = 0;
};

} // namespace quillary
