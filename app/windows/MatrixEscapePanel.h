#pragma once

#include "EscapePanel.h"

namespace quillary {

// An escape panel whose matrix of choices (its initial first responder) takes the focus
// again before each event, so that the arrows always move its selection.
class QUILLARYAPP_EXPORT MatrixEscapePanel : public EscapePanel
{
    CORE_OBJECT(MatrixEscapePanel)
public:
    MatrixEscapePanel();
    MatrixEscapePanel(const core::Rect &contentRect, unsigned styleMask);
    ~MatrixEscapePanel() override;

    void sendEvent(const core::Ref<ui::Event> &event) override;
};

} // namespace quillary
