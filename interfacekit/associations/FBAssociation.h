#pragma once

#include <interfacekit/PaneloreExport.h>

#include <persistence/observation/FBDelayedObserver.h>

#include <QString>

#include <functional>

namespace keelstone {
class FBDisplayGroup;
}

namespace ui {
class Control;
class View;
} // namespace ui

namespace panelore {

// Binds one control, its display object, to display groups through named aspects: each
// aspect the class supports is bound to one display group and a key path (none allowed).
// The association observes the groups of its aspects, refreshes its control once per burst
// of their changes (subjectChanged) and writes what the user does in the control into the
// selected object of a group. A write never comes back as a refresh of the control that
// made it: the association is silenced for the group's next announcement, switches its
// intake off, or stops observing for the write.
//
// Ownership: the association holds its control and its aspect bindings (which hold the
// groups); the control knows the association only as a plain pointer (target, delegate or
// data source), cleared by breakConnection before anything else. While connected the
// observer center holds the association; the binding operations drop their own reference
// after establishConnection, so it lives until breakConnection and is released at the end
// of that event. A disconnected association refreshes nothing.
//
// Binding a nil aspect or a nil group raises "Invalid parameter not satisfying:
// aspectName != nil" (or "displayGroup != nil"); an aspect the class does not list is
// logged as "%@ does not support %@!" and ignored.
class PANELORE_EXPORT FBAssociation : public keelstone::FBDelayedObserver
{
    CORE_OBJECT(FBAssociation)
public:
    explicit FBAssociation(const core::Id &object);
    ~FBAssociation() override;

    // The aspect names of the class (strings); nil here: the base supports none.
    [[nodiscard]] static core::Ref<core::Array> aspects();
    // The list of the receiver's class.
    [[nodiscard]] virtual core::Ref<core::Array> classAspects() const;

    // A null key binds without key. A second binding of an aspect replaces the first.
    void bindAspectDisplayGroupKey(const QString &aspectName,
                                   const core::Ref<keelstone::FBDisplayGroup> &displayGroup,
                                   const QString &key);
    // nil (a null key) when the aspect is not bound.
    [[nodiscard]] core::Ref<keelstone::FBDisplayGroup>
    displayGroupForAspect(const QString &aspectName) const;
    [[nodiscard]] QString displayGroupKeyForAspect(const QString &aspectName) const;

    // Observes the group of every aspect binding; subclasses then attach to their control.
    virtual void establishConnection();
    // Stops observing; subclasses first detach and reset their control.
    virtual void breakConnection();
    [[nodiscard]] bool isConnected() const { return _connected; }

    // Writes through the bound group and key (setSelectedObjectValueForKey) without
    // hearing of it; the call's answer as a number, nil for an aspect that is not bound.
    core::Id setValueForAspect(const core::Id &value, const QString &aspectName);
    // The bound group's selected object's value for the key; nil when the aspect is not
    // bound or nothing is selected.
    [[nodiscard]] core::Id valueForAspect(const QString &aspectName) const;

    // Nothing to end here.
    virtual bool endEditing();

    [[nodiscard]] const core::Id &displayObject() const { return _displayObject; }

protected:
    // Keeps the association until the end of the current event: the observer center may
    // hold the last reference when it is disconnected.
    void keepUntilEndOfEvent();
    // The mask to refresh by: the burst's mask of the group, or every change when called
    // outside a burst (a refresh asked for directly shows everything).
    [[nodiscard]] unsigned refreshMaskForGroup(const keelstone::FBDisplayGroup *group) const;
    // Runs the write with the association silenced for the group's next announcement; a
    // write that announced nothing leaves no silence behind, so a later change is not lost.
    void writeSilencedFor(keelstone::FBDisplayGroup *group, const std::function<void()> &write);
    // Sends notifyObservers to the view's superview when that answers it.
    static void notifyControlCarrierOf(const core::Object *view);
    // The view's window is asked to make nothing its first responder, which ends the edit
    // in progress and writes it back; whether it did (YES for a view without window).
    static bool windowEndsEditingOf(const ui::View *view);
    // The same, only while the view is its window's first responder; YES otherwise.
    static bool firstResponderEndsEditing(const ui::View *view);
    // The display object as a control; nullptr when it is none.
    [[nodiscard]] ui::Control *displayedControl() const;
    // A control edited as text: the association becomes its delegate, and leaves it empty
    // and enabled when it goes.
    void attachAsTextDelegate();
    void detachAsTextDelegate();

    core::Id _displayObject;
    core::Ref<core::MutableDictionary> _aspectDic;

private:
    bool _connected = false;
};

} // namespace panelore
