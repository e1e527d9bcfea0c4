/*
 * Catches two keys before normal event handling and turns them into the end of the modal run.
 */
#include "NSEscapePanel.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>

#include <platform/core/runtime/Class.h>

namespace panelore {

CORE_DEFINE_CLASS(NSEscapePanel, ui::Panel, "NSEscapePanel") {}

NSEscapePanel::NSEscapePanel() = default;

NSEscapePanel::NSEscapePanel(const core::Rect &contentRect, unsigned styleMask)
    : ui::Panel(contentRect, styleMask)
{
}

NSEscapePanel::~NSEscapePanel() = default;

void NSEscapePanel::sendEvent(const core::Ref<ui::Event> &event)
{
    if (event && event->type() == ui::EventType::KeyDown) {
        const QString &characters = event->characters();
        // The whole text must be that one character; a key event carrying more goes on to the
        // panel.
        const bool escape = characters == QChar(ui::EscapeCharacter);
        if (escape || characters == QChar(ui::CarriageReturnCharacter)) {
            // Giving up the first responder comes before hiding, so the edit ends while the panel
            // is still up.
            makeFirstResponder(nullptr);
            orderOut(nullptr);
            if (escape)
                ui::Application::sharedApplication()->abortModal();
            else
                ui::Application::sharedApplication()->stopModal();
            // The key stops here and does not reach the panel's own handling.
            return;
        }
    }
    ui::Panel::sendEvent(event);
}

} // namespace panelore
