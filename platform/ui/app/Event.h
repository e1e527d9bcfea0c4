#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>

class QEvent;
class QObject;

namespace ui {

class Window;

// The kinds of events, with the platform's numbers.
enum class EventType
{
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    ScrollWheel = 22
};

// Modifier masks of modifierFlags, the platform's values. The Ctrl key gives Command, the
// Meta key gives Control, Alt gives Option.
inline constexpr unsigned AlphaShiftKeyMask = 1u << 16;
inline constexpr unsigned ShiftKeyMask = 1u << 17;
inline constexpr unsigned ControlKeyMask = 1u << 18;
inline constexpr unsigned AlternateKeyMask = 1u << 19;
inline constexpr unsigned CommandKeyMask = 1u << 20;
inline constexpr unsigned NumericPadKeyMask = 1u << 21;
inline constexpr unsigned FunctionKeyMask = 1u << 23;
inline constexpr unsigned DeviceIndependentModifierFlagsMask = 0xffff0000u;

// Characters of the keys that type none, as key events carry them.
inline constexpr char16_t UpArrowFunctionKey = 0xF700;
inline constexpr char16_t DownArrowFunctionKey = 0xF701;
inline constexpr char16_t LeftArrowFunctionKey = 0xF702;
inline constexpr char16_t RightArrowFunctionKey = 0xF703;
inline constexpr char16_t F1FunctionKey = 0xF704; // to F12 at 0xF70F
inline constexpr char16_t DeleteFunctionKey = 0xF728;
inline constexpr char16_t HomeFunctionKey = 0xF729;
inline constexpr char16_t EndFunctionKey = 0xF72B;
inline constexpr char16_t PageUpFunctionKey = 0xF72C;
inline constexpr char16_t PageDownFunctionKey = 0xF72D;
inline constexpr char16_t BackspaceCharacter = 0x007F;
inline constexpr char16_t CarriageReturnCharacter = 0x000D;
inline constexpr char16_t EnterCharacter = 0x0003;
inline constexpr char16_t EscapeCharacter = 0x001B;
inline constexpr char16_t TabCharacter = 0x0009;
inline constexpr char16_t BackTabCharacter = 0x0019;

// One mouse, key or scroll event, immutable. Locations are in the base coordinates of the
// window: origin at the bottom left of its content area, y upward. Key events carry the
// characters the key types (function keys their private-use characters, Ctrl with a letter
// its control character, a dead key none) and the same without Command, Control and
// Option. The window is not owned (nil for an event made without one).
class UI_EXPORT Event : public core::Object
{
    CORE_OBJECT(Event)
public:
    Event();
    ~Event() override;

    static core::Ref<Event> mouseEventWithType(EventType type, core::Point location,
                                               unsigned modifierFlags, double timestamp,
                                               Window *window, int clickCount);
    static core::Ref<Event> keyEventWithType(EventType type, core::Point location,
                                             unsigned modifierFlags, double timestamp,
                                             Window *window, const QString &characters,
                                             const QString &charactersIgnoringModifiers,
                                             bool isARepeat, unsigned short keyCode);
    // Deltas in lines (a wheel's notches); a touchpad's deltas in points are precise.
    static core::Ref<Event> scrollWheelEvent(core::Point location, unsigned modifierFlags,
                                             double timestamp, Window *window, double deltaX,
                                             double deltaY, bool precise = false);

    [[nodiscard]] EventType type() const { return _type; }
    [[nodiscard]] core::Point locationInWindow() const { return _location; }
    [[nodiscard]] unsigned modifierFlags() const { return _modifierFlags; }
    // Seconds since the system started.
    [[nodiscard]] double timestamp() const { return _timestamp; }
    [[nodiscard]] Window *window() const { return _window.get(); }
    // 1 for a single click, 2 for a double click and so on; 0 for other events.
    [[nodiscard]] int clickCount() const { return _clickCount; }
    // Key events only; empty otherwise.
    [[nodiscard]] const QString &characters() const { return _characters; }
    [[nodiscard]] const QString &charactersIgnoringModifiers() const
    {
        return _charactersIgnoringModifiers;
    }
    [[nodiscard]] bool isARepeat() const { return _isARepeat; }
    // The key's hardware code (the X11 key code); no Part relies on its values.
    [[nodiscard]] unsigned short keyCode() const { return _keyCode; }
    // Scroll wheel events: what was scrolled, positive to the right and upward; lines
    // (notches of a wheel) unless the deltas are precise, then points (a touchpad).
    [[nodiscard]] double deltaX() const { return _deltaX; }
    [[nodiscard]] double deltaY() const { return _deltaY; }
    [[nodiscard]] bool hasPreciseScrollingDeltas() const { return _precise; }

    // The Qt event this event was made from, while Qt delivers it (nullptr otherwise), and
    // the object Qt delivered it to. A view over a Qt widget hands it back to the widget's
    // own handling.
    [[nodiscard]] QEvent *qtEvent() const { return _qtEvent; }
    [[nodiscard]] QObject *qtReceiver() const { return _qtReceiver; }
    void setQtEvent(QEvent *event, QObject *receiver)
    {
        _qtEvent = event;
        _qtReceiver = receiver;
    }

    QString description() const override;

private:
    EventType _type = EventType::MouseMoved;
    core::Point _location;
    unsigned _modifierFlags = 0;
    double _timestamp = 0;
    core::Ref<Window> _window;
    int _clickCount = 0;
    QString _characters;
    QString _charactersIgnoringModifiers;
    bool _isARepeat = false;
    unsigned short _keyCode = 0;
    double _deltaX = 0;
    double _deltaY = 0;
    bool _precise = false;
    QEvent *_qtEvent = nullptr;     // not owned: Qt's, valid while it is delivered
    QObject *_qtReceiver = nullptr; // not owned
};

} // namespace ui
