/*
 * Turns the up and down arrows into actions performed on the delegate and leaves other events to
 * the base panel. sendEvent picks the arrows out before normal dispatch and calls keyDown
 * directly; keyDown then chooses the selector by the key's characters.
 */
#include "SelectFunctionPanel.h"

#include <formula/strokes/QYStroke.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(SelectFunctionPanel, ui::Panel, "SelectFunctionPanel") {}

SelectFunctionPanel::SelectFunctionPanel() = default;

SelectFunctionPanel::~SelectFunctionPanel() = default;

namespace {

bool isVerticalArrow(const ui::Event &event)
{
    // The type is tested first, so characters are read from key-down events only.
    return event.type() == ui::EventType::KeyDown &&
           (QYStroke::isCursorUp(event.characters()) || QYStroke::isCursorDown(event.characters()));
}

} // namespace

void SelectFunctionPanel::keyDown(const core::Ref<ui::Event> &event)
{
    const QString &characters = event->characters();
    const char *selector = QYStroke::isCursorDown(characters) ? "selectNext:"
                           : QYStroke::isCursorUp(characters) ? "selectPrevious:"
                                                              : nullptr;
    core::Object *target = delegate();
    // Without a delegate even an arrow goes to the base class.
    if (!selector || !target) {
        ui::Panel::keyDown(event);
        return;
    }
    const core::Argument sender{core::Id(this)};
    target->perform(core::Selector(selector), std::span<const core::Argument>(&sender, 1));
}

void SelectFunctionPanel::sendEvent(const core::Ref<ui::Event> &event)
{
    if (isVerticalArrow(*event))
        keyDown(event);
    else
        ui::Panel::sendEvent(event);
}

} // namespace tessaline
