/*
 * Gives the default behaviour of the responder chain. An event handler that a subclass leaves
 * alone calls the same handler on nextResponder(), so an event climbs by virtual calls until an
 * override keeps it or the chain ends. Actions climb in another way: tryToPerformWith walks the
 * links in a loop and stops at the first responder that answers the selector.
 */
#include "Responder.h"

#include "Application.h"
#include "Event.h"

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(Responder, core::Object, "Responder")
{
    c.alias(QStringLiteral("NSResponder"));
    c.method("acceptsFirstResponder", &Responder::acceptsFirstResponder);
    c.method("becomeFirstResponder", &Responder::becomeFirstResponder);
    c.method("resignFirstResponder", &Responder::resignFirstResponder);
}

Responder::Responder() = default;

Responder::~Responder() = default;

// Ends the chain here; a subclass overrides this to supply its link.
Responder *Responder::nextResponder() const
{
    return nullptr;
}

bool Responder::acceptsFirstResponder() const
{
    return false;
}

bool Responder::becomeFirstResponder()
{
    return true;
}

bool Responder::resignFirstResponder()
{
    return true;
}

void Responder::mouseDown(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->mouseDown(event);
}

void Responder::mouseDragged(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->mouseDragged(event);
}

void Responder::mouseUp(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->mouseUp(event);
}

void Responder::mouseMoved(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->mouseMoved(event);
}

void Responder::rightMouseDown(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->rightMouseDown(event);
}

void Responder::rightMouseDragged(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->rightMouseDragged(event);
}

void Responder::rightMouseUp(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->rightMouseUp(event);
}

void Responder::scrollWheel(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->scrollWheel(event);
}

// The last responder calls noResponderFor on itself, so an override there decides what an
// unhandled key does.
void Responder::keyDown(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->keyDown(event);
    else
        noResponderFor(event);
}

void Responder::keyUp(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->keyUp(event);
}

void Responder::flagsChanged(const core::Ref<Event> &event)
{
    if (Responder *next = nextResponder())
        next->flagsChanged(event);
}

void Responder::noResponderFor(const core::Ref<Event> &event)
{
    // Other event types, and a null event, end here without a sound.
    if (event && event->type() == EventType::KeyDown)
        Beep();
}

bool Responder::tryToPerformWith(core::Selector action, const core::Id &object)
{
    for (Responder *r = this; r; r = r->nextResponder()) {
        if (r->respondsToSelector(action)) {
            // The action may drop the last other reference to its target, so this one holds the
            // responder until perform returns.
            core::Ref<Responder> keep(r);
            // A selector without arguments is performed bare and the object is dropped; otherwise
            // the object goes along as the single argument.
            if (action.argumentCount() == 0) {
                r->perform(action);
            } else {
                core::Argument arg(object);
                r->perform(action, std::span<const core::Argument>(&arg, 1));
            }
            return true;
        }
    }
    return false;
}

} // namespace ui
