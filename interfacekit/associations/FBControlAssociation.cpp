/*
 * Shows one value of a group's selected object in a control and writes the user's edit back when
 * it ends. subjectChanged carries the value from the group to the control. The begin and end
 * messages of the text carry it the other way, with _editing marking that there is something to
 * write. Before the group changes its selection it asks this association, which has the window end
 * a running edit, so the text still goes to the object it was typed for.
 */
#include "FBControlAssociation.h"

#include "AssociationValues_p.h"

#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/controls/Control.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBControlAssociation, FBAssociation, "FBControlAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBControlAssociation::aspects()); });
    c.method("controlTextDidBeginEditing:", &FBControlAssociation::controlTextDidBeginEditing);
    c.method("controlTextDidEndEditing:", &FBControlAssociation::controlTextDidEndEditing);
}

using keelstone::FBDisplayGroup;

FBControlAssociation::~FBControlAssociation() = default;

core::Ref<core::Array> FBControlAssociation::aspects()
{
    static const core::Ref<core::Array> list =
        core::Array::with({core::str(detail::ValueAspect), core::str(detail::EnabledAspect)});
    return list;
}

core::Ref<core::Array> FBControlAssociation::classAspects() const
{
    return aspects();
}

ui::Control *FBControlAssociation::control() const
{
    return displayedControl();
}

void FBControlAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    attachAsTextDelegate();
}

void FBControlAssociation::breakConnection()
{
    keepUntilEndOfEvent();
    detachAsTextDelegate();
    FBAssociation::breakConnection();
}

void FBControlAssociation::subjectChanged()
{
    ui::Control *c = control();
    if (!c || !isConnected())
        return;
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::ValueAspect);
        group && !displayGroupKeyForAspect(detail::ValueAspect).isNull()) {
        const QString key = displayGroupKeyForAspect(detail::ValueAspect);
        const core::Id selected = group->selectedObject();
        // A dotted path: the object the path leads to, then its value for the last key.
        core::Id holder = selected;
        // For the key toDepartment.name the path is toDepartment, the holder becomes the
        // department, and name is read from it. If the relationship is empty there is no holder
        // and the control gets nil.
        const QString path = detail::keyPathWithoutLastComponent(key);
        if (holder && !path.isEmpty())
            holder = detail::valueWithoutNull(holder->valueForKey(path));
        core::Id value =
            holder ? holder->valueForKey(detail::lastKeyPathComponent(key)) : core::Id();
        // True only for the null marker, which valueWithoutNull drops although value itself is
        // set. A plain nil is passed on unchanged.
        if (!detail::valueWithoutNull(value) && value)
            value = core::str(QString());
        c->setObjectValue(value);
        // Follows the selected object and not the holder, so a path that leads nowhere still
        // leaves the control enabled.
        c->setEnabled(bool(selected));
    }
    // Has to come last: a bound "enabled" key overrides the state just set from the selection.
    if (displayGroupForAspect(detail::EnabledAspect) &&
        !displayGroupKeyForAspect(detail::EnabledAspect).isNull())
        c->setEnabled(bool(detail::valueWithoutNull(valueForAspect(detail::EnabledAspect))));
}

void FBControlAssociation::controlTextDidBeginEditing(const core::Id &)
{
    _editing = true;
}

void FBControlAssociation::controlTextDidEndEditing(const core::Id &)
{
    // An end without a begin means the user passed through the field without typing; writing then
    // would store a value nobody changed.
    if (!_editing)
        return;
    const core::Ref<FBControlAssociation> keep(this);
    ui::Control *c = control();
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::ValueAspect);
        group && c)
        group->setSelectedObjectValueForKey(c->objectValue(),
                                            displayGroupKeyForAspect(detail::ValueAspect));
    // Cleared only after the write, so isEditing still answers true while the group takes the
    // value.
    _editing = false;
}

std::optional<bool> FBControlAssociation::shouldDisplayGroupChangeSelection(FBDisplayGroup &)
{
    ui::Control *c = control();
    // Without a field editor no text is pending, and the selection may change at once.
    if (!c || !c->currentEditor())
        return true;
    core::Log::info(QStringLiteral("shouldDisplayGroupChangeSelection"));
    return windowEndsEditingOf(c);
}

} // namespace panelore
