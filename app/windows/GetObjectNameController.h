#pragma once

#include "ModalPanelController.h"

#include <platform/ui/controls/TextField.h>

namespace core {
class String;
}

namespace quillary {

// The name prompt: a panel with one field, run modally. One instance for the process.
class QUILLARYAPP_EXPORT GetObjectNameController : public ModalPanelController
{
    CORE_OBJECT(GetObjectNameController)
public:
    GetObjectNameController();
    ~GetObjectNameController() override;
    static GetObjectNameController *controller();
    // Loads "GetObjectName" with the prompt as owner.
    void init();

    // The typed name ("" for an empty field) when confirmed, nil when cancelled.
    core::Ref<core::String> runWithTitle(const QString &title);

    [[nodiscard]] ui::TextField *nameField() const { return _nameField.get(); }
    void setNameField(const core::Ref<ui::TextField> &field) { _nameField = field; }

private:
    core::Ref<ui::TextField> _nameField;
};

} // namespace quillary
