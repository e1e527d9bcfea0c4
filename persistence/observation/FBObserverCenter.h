#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

namespace keelstone {

// The process-wide registry through which objects that change (display groups) announce
// it to their observers, before and after the change, with a change mask (FBObserving.h).
// Main thread only.
//
// The center holds a reference on every registered observer until it is removed; observed
// objects are kept by identity only (no reference, no equality test), so whoever registers
// an observer removes it before the observed object goes. Observers of one object are told
// in the order they registered; one added during a delivery hears from the next
// announcement on, one removed during it is still told in it when it comes later.
//
// Postponing collects the did-change masks of every object (holding the object until the
// release delivers or drops its entry) and delivers each object once at the release, all
// will-changes before all did-changes. Silencing takes chosen observers out of the next
// delivered announcement of one object only; an observer removed while silenced stays
// removed.
class KEELSTONE_EXPORT FBObserverCenter
{
public:
    FBObserverCenter() = delete;

    // The observer must be an FBObserving; observer and object must not be nil (both
    // raise "Invalid parameter not satisfying: ..."). Adding twice registers once.
    static void addObserverForObject(const core::Id &observer, const core::Id &object);
    // Each object in array order; nothing for a nil observer.
    static void addObserverForObjects(const core::Id &observer,
                                      const core::Ref<core::Array> &objects);
    // Nothing when either is nil. The object's entry goes with its last observer.
    static void removeObserverForObject(const core::Object *observer, const core::Object *object);
    static void removeObserverForObjects(const core::Object *observer,
                                         const core::Ref<core::Array> &objects);
    // From every object; entries left empty stay (an empty array is answered for them).
    static void removeObserver(const core::Object *observer);
    // In registration order; nil when the object has no entry.
    [[nodiscard]] static core::Ref<core::Array> observersForObject(const core::Object *object);
    // The first observer whose class is exactly the class (no subclass), or nil.
    [[nodiscard]] static core::Id observerForObjectOfClass(const core::Object *object,
                                                           const core::Class *cls);

    // Those of the observers registered for the object miss its next delivered announcement
    // (will or did, whichever comes first) and are then restored. Nothing while postponing,
    // for an empty array or a nil object.
    static void temporarilyDisableObserversForObject(const core::Ref<core::Array> &observers,
                                                     const core::Object *object);

    // A flag, not a counter: one release ends any number of postpones.
    static void postponeNotifications();
    static void releaseNotifications();

    // Nothing for a nil object. A mask of 0 is delivered through the mask-less forms.
    static void notifyObserversObjectWillChangeMask(const core::Id &object, unsigned mask);
    static void notifyObserversObjectDidChangeMask(const core::Id &object, unsigned mask);
    // All three masks.
    static void notifyObserversObjectWillChange(const core::Id &object);
    static void notifyObserversObjectDidChange(const core::Id &object);
};

} // namespace keelstone
