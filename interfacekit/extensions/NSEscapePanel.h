#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/ui/app/Panel.h>

namespace panelore {

// A panel run modally that Escape and Return end: Escape hides it and aborts the run,
// Return hides it and stops the run (the edit in progress ends first either way); every
// other event is the panel's as usual.
class PANELORE_EXPORT NSEscapePanel : public ui::Panel
{
    CORE_OBJECT(NSEscapePanel)
public:
    NSEscapePanel();
    NSEscapePanel(const core::Rect &contentRect, unsigned styleMask);
    ~NSEscapePanel() override;

    void sendEvent(const core::Ref<ui::Event> &event) override;
};

} // namespace panelore
