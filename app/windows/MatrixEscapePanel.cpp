/*
 * Returns the focus to the initial first responder before passing on each event, mouse events
 * included.
 */
#include "MatrixEscapePanel.h"

#include <platform/ui/app/View.h>

#include <platform/core/runtime/Class.h>

namespace quillary {

CORE_DEFINE_CLASS(MatrixEscapePanel, EscapePanel, "MatrixEscapePanel") {}

MatrixEscapePanel::MatrixEscapePanel() = default;

MatrixEscapePanel::MatrixEscapePanel(const core::Rect &contentRect, unsigned styleMask)
    : EscapePanel(contentRect, styleMask)
{
}

MatrixEscapePanel::~MatrixEscapePanel() = default;

void MatrixEscapePanel::sendEvent(const core::Ref<ui::Event> &event)
{
    // Must precede the dispatch, so that this very event already finds the focus restored.
    if (ui::View *initial = initialFirstResponder())
        makeFirstResponder(initial);
    EscapePanel::sendEvent(event);
}

} // namespace quillary
