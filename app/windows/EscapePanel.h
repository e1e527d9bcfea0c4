#pragma once

#include <app/QuillaryAppExport.h>

#include <interfacekit/extensions/NSEscapePanel.h>

namespace ui {
class Matrix;
}

namespace quillary {

// A modal panel the keyboard drives: Escape cancels and Return confirms (ending the edit in
// progress first), the up and down arrows move the selection in the matrix of choices that
// is the panel's initial first responder, one tag at a time and never past the first or
// the last cell. Every other key and event is the panel's as usual.
class QUILLARYAPP_EXPORT EscapePanel : public panelore::NSEscapePanel
{
    CORE_OBJECT(EscapePanel)
public:
    EscapePanel();
    EscapePanel(const core::Rect &contentRect, unsigned styleMask);
    ~EscapePanel() override;

    void sendEvent(const core::Ref<ui::Event> &event) override;

protected:
    // The matrix of choices; nullptr when the initial first responder is none.
    [[nodiscard]] ui::Matrix *choices() const;
};

} // namespace quillary
