#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

namespace ui {

class Event;

// An object in the chain that events and actions climb: views, windows, drawers and the
// application. Every event entry point passes the event to the next responder by default;
// a key that reaches the end of the chain sounds the beep. The chain is computed, never
// owned: a view's next responder is its superview (the content view's is its window).
class UI_EXPORT Responder : public core::Object
{
    CORE_OBJECT(Responder)
public:
    Responder();
    ~Responder() override;

    // nullptr at the end of the chain.
    [[nodiscard]] virtual Responder *nextResponder() const;

    [[nodiscard]] virtual bool acceptsFirstResponder() const;
    // Asked by the window before the responder becomes (or stops being) its first
    // responder; NO refuses.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();

    virtual void mouseDown(const core::Ref<Event> &event);
    virtual void mouseDragged(const core::Ref<Event> &event);
    virtual void mouseUp(const core::Ref<Event> &event);
    virtual void mouseMoved(const core::Ref<Event> &event);
    virtual void rightMouseDown(const core::Ref<Event> &event);
    virtual void rightMouseDragged(const core::Ref<Event> &event);
    virtual void rightMouseUp(const core::Ref<Event> &event);
    virtual void scrollWheel(const core::Ref<Event> &event);
    virtual void keyDown(const core::Ref<Event> &event);
    virtual void keyUp(const core::Ref<Event> &event);
    virtual void flagsChanged(const core::Ref<Event> &event);
    // What the end of the chain does with a key: the beep.
    virtual void noResponderFor(const core::Ref<Event> &event);

    // Sends the action (a selector, performed through the runtime) with the argument when
    // this responder answers it, else asks the next responder; whether anything took it.
    virtual bool tryToPerformWith(core::Selector action, const core::Id &object);
};

} // namespace ui
