/*
 * Provides the machinery shared by the associations between a control and display groups. Each
 * aspect name maps to a small dictionary with the group and, if given, the key; connecting walks
 * these bindings to observe the groups, and disconnecting walks them again to stop. Values read or
 * written for an aspect go to the selected object of its group. Two write paths keep the
 * association from hearing its own change: one stops observing for the length of the write, the
 * other silences the next announcement. Both consult the connected flag before they observe again,
 * so a disconnection during a write stays in force.
 */
#include "FBAssociation.h"

#include "AssociationValues_p.h"

#include <persistence/observation/FBDisplayGroup.h>
#include <persistence/observation/FBObserverCenter.h>

#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ComboBox.h>

#include <platform/dbclient/client/FBNull.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBAssociation, keelstone::FBDelayedObserver, "FBAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBAssociation::aspects()); });
    c.method("displayObject", [](FBAssociation &a) { return a.displayObject(); });
    c.method("establishConnection", &FBAssociation::establishConnection);
    c.method("breakConnection", &FBAssociation::breakConnection);
    c.method("subjectChanged", &FBAssociation::subjectChanged);
}

using keelstone::FBDisplayGroup;
using keelstone::FBObserverCenter;

namespace {

const QString DisplayGroupKey = QStringLiteral("displayGroup");
const QString KeyKey = QStringLiteral("key");

} // namespace

FBAssociation::FBAssociation(const core::Id &object)
    : _displayObject(object), _aspectDic(core::MutableDictionary::with())
{
}

FBAssociation::~FBAssociation()
{
    // A control that outlives its association forgets it.
    if (ui::Control *control = displayedControl()) {
        // Each pointer is compared with this association first, so a control that has since been
        // given another target, delegate or data source keeps it.
        if (control->target() == this)
            control->setTarget(nullptr);
        if (control->delegate() == this)
            control->setDelegate(nullptr);
        if (auto *box = dynamic_cast<ui::ComboBox *>(control); box && box->dataSource() == this)
            box->setDataSource(nullptr);
    }
}

core::Ref<core::Array> FBAssociation::aspects()
{
    return {};
}

// A static function cannot be overridden, so this virtual one leads to the list of the actual
// class. A subclass that leaves it out inherits the nil list here, and its bindings are refused.
core::Ref<core::Array> FBAssociation::classAspects() const
{
    return aspects();
}

// Bind before connecting: establishConnection observes the groups bound at that moment, so a group
// bound later goes unobserved until the next connect.
void FBAssociation::bindAspectDisplayGroupKey(const QString &aspectName,
                                              const core::Ref<FBDisplayGroup> &displayGroup,
                                              const QString &key)
{
    // Only a null name raises. An empty name passes this test and is then looked up in the
    // supported list like other names.
    if (aspectName.isNull())
        core::raiseInvalidParameter("aspectName != nil");
    if (!displayGroup)
        core::raiseInvalidParameter("displayGroup != nil");
    const core::Ref<core::Array> supported = classAspects();
    if (!supported || !supported->containsObject(core::str(aspectName))) {
        core::Log::error(
            core::format(QStringLiteral("%@ does not support %@!"), className(), aspectName));
        return;
    }
    auto binding = core::MutableDictionary::with({{DisplayGroupKey, displayGroup}});
    // A null key is left out of the dictionary, so reading it back gives a null string again.
    // Callers rely on that to tell a binding without key from one with an empty key.
    if (!key.isNull())
        binding->setObjectForKey(core::str(key), KeyKey);
    _aspectDic->setObjectForKey(binding, aspectName);
}

core::Ref<FBDisplayGroup> FBAssociation::displayGroupForAspect(const QString &aspectName) const
{
    auto binding = core::cast<core::Dictionary>(_aspectDic->objectForKey(aspectName));
    return binding ? core::cast<FBDisplayGroup>(binding->objectForKey(DisplayGroupKey)) : nullptr;
}

QString FBAssociation::displayGroupKeyForAspect(const QString &aspectName) const
{
    auto binding = core::cast<core::Dictionary>(_aspectDic->objectForKey(aspectName));
    const core::Id key = binding ? binding->objectForKey(KeyKey) : core::Id();
    return key ? core::textOf(key) : QString();
}

void FBAssociation::establishConnection()
{
    // The walk goes by aspect and not by group, so a group bound under two aspects is handed to
    // the observer center twice.
    const core::Ref<core::Array> aspects = _aspectDic->allKeys();
    for (const core::Id &aspect : aspects->items())
        if (auto group = displayGroupForAspect(core::textOf(aspect)))
            FBObserverCenter::addObserverForObject(core::Id(this), group);
    _connected = true;
}

void FBAssociation::breakConnection()
{
    // Cleared before observing stops, so that a write still in progress finds the association
    // disconnected and does not register it again when it finishes.
    _connected = false;
    const core::Ref<core::Array> aspects = _aspectDic->allKeys();
    for (const core::Id &aspect : aspects->items())
        if (auto group = displayGroupForAspect(core::textOf(aspect)))
            FBObserverCenter::removeObserverForObject(this, group.get());
}

core::Id FBAssociation::setValueForAspect(const core::Id &value, const QString &aspectName)
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(aspectName);
    if (!group)
        return {};
    const QString key = displayGroupKeyForAspect(aspectName);
    // The observer center may hold the last reference.
    const core::Ref<FBAssociation> self(this);
    FBObserverCenter::removeObserverForObject(this, group.get());
    // The destructor restores the observation after the return value has been computed, and also
    // when the write throws. It runs before the group and self references above are released, so
    // both are still valid in it.
    struct ObserveAgain
    {
        FBAssociation &association;
        const core::Ref<FBDisplayGroup> &group;
        ~ObserveAgain()
        {
            // The write can lead to breakConnection. Observing again after that would bring a
            // disconnected association back to life.
            if (association._connected)
                FBObserverCenter::addObserverForObject(core::Id(&association), group);
        }
    } again{*this, group};
    return core::Number::withBool(group->setSelectedObjectValueForKey(value, key));
}

core::Id FBAssociation::valueForAspect(const QString &aspectName) const
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(aspectName);
    return group ? group->selectedObjectValueForKey(displayGroupKeyForAspect(aspectName))
                 : core::Id();
}

bool FBAssociation::endEditing()
{
    return true;
}

void FBAssociation::keepUntilEndOfEvent()
{
    // A perform holds its target until it has run.
    core::RunLoop::currentRunLoop()->performAfterDelay(core::Id(this), 0.0, [] {});
}

unsigned FBAssociation::refreshMaskForGroup(const FBDisplayGroup *group) const
{
    // No first changed object means that no burst is being delivered, so there is no recorded mask
    // to narrow the refresh.
    if (!firstChangedObject())
        return keelstone::DisplayGroupAllChanges;
    return notificationMaskForObject(group);
}

void FBAssociation::writeSilencedFor(FBDisplayGroup *group, const std::function<void()> &write)
{
    // A disconnected association hears nothing from the group, so there is nothing to silence and
    // the write runs plainly.
    if (!group || !_connected) {
        write();
        return;
    }
    const core::Ref<FBAssociation> self(this);
    FBObserverCenter::temporarilyDisableObserversForObject(core::Array::with({core::Id(self)}),
                                                           group);
    // Runs after the write, also when it throws, and decides whether the silence has been used up
    // or must be lifted by hand.
    struct Unsilence
    {
        FBAssociation &association;
        FBDisplayGroup *group;
        ~Unsilence()
        {
            if (!association._connected)
                return;
            // Still silenced: the write announced nothing. Registered anew, the association
            // hears the group's next change.
            const core::Ref<core::Array> observers = FBObserverCenter::observersForObject(group);
            // Being listed again means the write did announce a change and the silence ended with
            // it. Registering once more is then unnecessary.
            const core::Id self(&association);
            if (observers && observers->indexOfObjectIdenticalTo(self) >= 0)
                return;
            FBObserverCenter::removeObserverForObject(&association, group);
            FBObserverCenter::addObserverForObject(self, core::Id(group));
        }
    } unsilence{*this, group};
    write();
}

void FBAssociation::notifyControlCarrierOf(const core::Object *view)
{
    // The cast gives nullptr for a null pointer as well as for an object that is no view, so
    // callers may pass either and nothing is sent.
    const auto *shown = dynamic_cast<const ui::View *>(view);
    ui::View *carrier = shown ? shown->superview() : nullptr;
    const core::Selector notify("notifyObservers");
    if (carrier && carrier->respondsToSelector(notify))
        carrier->perform(notify);
}

bool FBAssociation::windowEndsEditingOf(const ui::View *view)
{
    ui::Window *window = view ? view->window() : nullptr;
    return window ? window->makeFirstResponder(nullptr) : true;
}

bool FBAssociation::firstResponderEndsEditing(const ui::View *view)
{
    const ui::Window *window = view ? view->window() : nullptr;
    // The responder is compared first because the call below takes the focus from whatever holds
    // it, which would end an edit in another view.
    if (!window || window->firstResponder() != view)
        return true;
    return windowEndsEditingOf(view);
}

ui::Control *FBAssociation::displayedControl() const
{
    return dynamic_cast<ui::Control *>(_displayObject.get());
}

void FBAssociation::attachAsTextDelegate()
{
    if (ui::Control *control = displayedControl())
        control->setDelegate(this);
}

void FBAssociation::detachAsTextDelegate()
{
    if (ui::Control *control = displayedControl()) {
        // The delegate goes first, so that emptying the text cannot reach this association as an
        // edit.
        control->setDelegate(nullptr);
        control->setStringValue(QString());
        control->setEnabled(true);
    }
}

namespace detail {

core::Id valueWithoutNull(const core::Id &value)
{
    return dbclient::FBNull::isNull(value.get()) ? core::Id() : value;
}

QString displayTextOfValue(const core::Id &value)
{
    const core::Id shown = valueWithoutNull(value);
    // The result is empty but not null, unlike a default string, so it still counts as a given
    // text where callers test for null.
    if (!shown)
        return QStringLiteral("");
    return core::textOf(shown);
}

QString keyPathWithoutLastComponent(const QString &keyPath)
{
    // With no dot, as in "name", lastIndexOf gives -1 and the result is a null string: there is no
    // leading path.
    const qsizetype dot = keyPath.lastIndexOf(u'.');
    return dot < 0 ? QString() : keyPath.left(dot);
}

QString lastKeyPathComponent(const QString &keyPath)
{
    // With no dot the start is -1 + 1 = 0, so "name" comes back whole. A path ending in a dot,
    // such as "a.", gives an empty component.
    return keyPath.mid(keyPath.lastIndexOf(u'.') + 1);
}

} // namespace detail

} // namespace panelore
