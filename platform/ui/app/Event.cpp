/*
 * Builds mouse, key and scroll events and gives them a readable description. The key and scroll
 * factories go through mouseEventWithType for the shared fields, then add their own, so a field
 * that does not belong to the kind keeps its default. No factory sets the Qt event; setQtEvent
 * attaches it separately.
 */
#include "Event.h"

#include "Window.h"

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(Event, core::Object, "Event")
{
    c.alias(QStringLiteral("NSEvent"));
    c.method("clickCount", &Event::clickCount);
    // Widened from unsigned, so the highest mask bit cannot turn the value negative.
    c.method("modifierFlags", [](Event &e) -> long long { return e.modifierFlags(); });
    c.method("timestamp", &Event::timestamp);
}

Event::Event() = default;

Event::~Event() = default;

core::Ref<Event> Event::mouseEventWithType(EventType type, core::Point location,
                                           unsigned modifierFlags, double timestamp, Window *window,
                                           int clickCount)
{
    auto e = core::make<Event>();
    e->_type = type;
    e->_location = location;
    e->_modifierFlags = modifierFlags;
    e->_timestamp = timestamp;
    e->_window = window;
    e->_clickCount = clickCount;
    return e;
}

core::Ref<Event> Event::keyEventWithType(EventType type, core::Point location,
                                         unsigned modifierFlags, double timestamp, Window *window,
                                         const QString &characters,
                                         const QString &charactersIgnoringModifiers, bool isARepeat,
                                         unsigned short keyCode)
{
    // The click count is 0 because only mouse events count clicks.
    auto e = mouseEventWithType(type, location, modifierFlags, timestamp, window, 0);
    e->_characters = characters;
    e->_charactersIgnoringModifiers = charactersIgnoringModifiers;
    e->_isARepeat = isARepeat;
    e->_keyCode = keyCode;
    return e;
}

core::Ref<Event> Event::scrollWheelEvent(core::Point location, unsigned modifierFlags,
                                         double timestamp, Window *window, double deltaX,
                                         double deltaY, bool precise)
{
    auto e =
        mouseEventWithType(EventType::ScrollWheel, location, modifierFlags, timestamp, window, 0);
    e->_deltaX = deltaX;
    e->_deltaY = deltaY;
    e->_precise = precise;
    return e;
}

QString Event::description() const
{
    QString chars;
    for (QChar c : _characters)
        chars += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return QStringLiteral("<Event type %1 at %2 flags 0x%3 clicks %4 chars \"%5\">")
        .arg(int(_type))
        .arg(_location.toString())
        .arg(_modifierFlags, 0, 16)
        .arg(_clickCount)
        .arg(chars);
}

} // namespace ui
