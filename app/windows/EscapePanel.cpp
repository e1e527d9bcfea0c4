/*
 * Turns up and down arrow presses into selection changes in the matrix of choices before the base
 * panel sees them. Both arrows are used up here even when there is no matrix or no further cell.
 * Cells are found by tag, so the tags must follow one another from 0.
 */
#include "EscapePanel.h"

#include <platform/ui/app/Event.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>

#include <platform/core/runtime/Class.h>

namespace quillary {

CORE_DEFINE_CLASS(EscapePanel, panelore::NSEscapePanel, "EscapePanel") {}

EscapePanel::EscapePanel() = default;

EscapePanel::EscapePanel(const core::Rect &contentRect, unsigned styleMask)
    : panelore::NSEscapePanel(contentRect, styleMask)
{
}

EscapePanel::~EscapePanel() = default;

ui::Matrix *EscapePanel::choices() const
{
    return dynamic_cast<ui::Matrix *>(initialFirstResponder());
}

void EscapePanel::sendEvent(const core::Ref<ui::Event> &event)
{
    if (event && event->type() == ui::EventType::KeyDown && !event->characters().isEmpty()) {
        const char16_t key = event->characters().at(0).unicode();
        if (key == ui::UpArrowFunctionKey || key == ui::DownArrowFunctionKey) {
            if (ui::Matrix *matrix = choices()) {
                const ui::ButtonCell *selected = matrix->selectedCell();
                // Without a selection the count starts at 0, so down asks for tag 1.
                const long tag = selected ? selected->tag() : 0;
                const long next = key == ui::UpArrowFunctionKey ? std::max(tag - 1, 0L) : tag + 1;
                // From the last tag, say 2, down asks for 3, finds no cell and changes nothing.
                if (matrix->cellWithTag(next))
                    matrix->selectCellWithTag(next);
            }
            return;
        }
    }
    panelore::NSEscapePanel::sendEvent(event);
}

} // namespace quillary
