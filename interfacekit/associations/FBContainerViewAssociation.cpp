/*
 * Keeps an icon grid and a display group in step, in both directions. A change of the group comes
 * through subjectChanged, which reloads the view and then hands it the group's selection indexes.
 * A selection made in the view comes back through containerViewSelectionDidChange, which writes
 * the indexes into the group while the association is disabled. The view also asks the association
 * for its items, its deletion and its drag data, and each of these looks up the "source" group
 * afresh. The links to the view are set in establishConnection and must be undone by
 * breakConnection.
 */
#include "FBContainerViewAssociation.h"

#include "AssociationValues_p.h"
#include "FBTableViewAssociation.h"
#include "SelectedObjects_p.h"

#include <interfacekit/views/FBContainerView.h>

#include <persistence/observation/FBDisplayGroup.h>
#include <persistence/observation/FBObserverCenter.h>

#include <platform/ui/app/Application.h>

#include <platform/core/events/Notification.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBContainerViewAssociation, FBAssociation, "FBContainerViewAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBContainerViewAssociation::aspects()); });
    c.method("delete:", &FBContainerViewAssociation::delete_);
    c.method("setEditingContextEditable:", &FBContainerViewAssociation::setEditingContextEditable);
}

using keelstone::FBDisplayGroup;

FBContainerViewAssociation::FBContainerViewAssociation(const core::Id &containerView)
    : FBAssociation(containerView)
{
}

FBContainerViewAssociation::~FBContainerViewAssociation() = default;

core::Ref<core::Array> FBContainerViewAssociation::aspects()
{
    static const core::Ref<core::Array> list = core::Array::with({core::str(detail::SourceAspect)});
    return list;
}

core::Ref<core::Array> FBContainerViewAssociation::classAspects() const
{
    return aspects();
}

FBContainerView *FBContainerViewAssociation::containerView() const
{
    return dynamic_cast<FBContainerView *>(_displayObject.get());
}

void FBContainerViewAssociation::checkSelection()
{
    const FBContainerView *view = containerView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (view && group && !view->allowsEmptySelection() && group->numberOfSelectedObjects() == 0)
        group->selectObjectAtIndex(0);
}

void FBContainerViewAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (FBContainerView *view = containerView()) {
        view->setDelegate(core::Id(this));
        view->setDataSource(this);
    }
    checkSelection();
}

void FBContainerViewAssociation::breakConnection()
{
    // The view's delegate reference may be the last one to this association. Clearing it below
    // could end the object in the middle of this method, so it is first kept until the event is
    // over.
    keepUntilEndOfEvent();
    if (FBContainerView *view = containerView()) {
        // Each role is cleared only while this association still holds it; a delegate or data
        // source set by someone else in the meantime stays.
        if (view->dataSource() == this)
            view->setDataSource(nullptr);
        if (view->delegate().get() == this)
            view->setDelegate(nullptr);
    }
    FBAssociation::breakConnection();
}

void FBContainerViewAssociation::subjectChanged()
{
    FBContainerView *view = containerView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (!view || !group || !isConnected())
        return;
    const core::Ref<FBContainerViewAssociation> keep(this);
    // Taken before checkSelection, which may itself change the group, so the mask describes the
    // change that led to this call.
    const unsigned mask = refreshMaskForGroup(group.get());
    // Runs before the indexes are read below, so a selection it makes can reach the view in the
    // same pass.
    checkSelection();
    // The reload has to come before the selection is set, because the indexes count positions in
    // the new list of items.
    if (mask & (keelstone::DisplayGroupObjectChange | keelstone::DisplayGroupObjectArrayChange))
        view->reloadData();
    if (mask != 0)
        view->setSelectionIndexes(group->selectionIndexes());
}

void FBContainerViewAssociation::containerViewSelectionDidChange(core::Notification *notification)
{
    // A notification names the view that changed; without one the bound view is used. If the
    // sender is no container view the cast gives nullptr and nothing is written.
    const auto *view = notification ? dynamic_cast<FBContainerView *>(notification->object().get())
                                    : containerView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (!view || !group || !isConnected())
        return;
    const core::Ref<FBContainerViewAssociation> keep(this);
    // Writing the indexes changes the very group this association observes, so it is disabled
    // meanwhile to keep the change from coming back to the view. The earlier state is restored
    // instead of simply enabling, so an association that was already disabled stays so.
    const bool wasEnabled = enabled();
    setEnabled(false);
    group->setSelectionIndexes(view->selectionIndexes());
    setEnabled(wasEnabled);
}

core::Ref<core::Array> FBContainerViewAssociation::containerItems()
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    return group ? group->displayedObjects() : nullptr;
}

// Answers for the group only and is false without one. The view's own allowsDeletion is tested in
// delete_, which beeps and deletes nothing when it is off.
bool FBContainerViewAssociation::isDeleteEnabled()
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    return group && group->isDeleteEnabled();
}

void FBContainerViewAssociation::delete_(const core::Id &)
{
    const FBContainerView *view = containerView();
    if (view && !view->allowsDeletion()) {
        ui::Beep();
        return;
    }
    const core::Ref<FBContainerViewAssociation> keep(this);
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect))
        detail::deleteSelection(*group, _editingContextEditable);
}

QStringList FBContainerViewAssociation::pboardTypes()
{
    return {FBObjectIDPboardType};
}

void FBContainerViewAssociation::pasteboardProvideDataForType(ui::Pasteboard *pasteboard,
                                                              const QString &type)
{
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect))
        detail::provideSelectedObjectIDs(*group, pasteboard, type);
}

void bindToDisplayGroupEditable(FBContainerView &view, const core::Ref<FBDisplayGroup> &group, bool)
{
    auto association = core::make<FBContainerViewAssociation>(core::Id(&view));
    // The group has to be bound before connecting, since establishConnection calls checkSelection,
    // which looks it up. Once connected, the view's delegate reference keeps the association alive
    // after the local reference ends.
    association->bindAspectDisplayGroupKey(detail::SourceAspect, group, QString());
    association->establishConnection();
    // Connecting loads no items. Announcing a change of the group brings the new association its
    // first subjectChanged, which fills the view.
    keelstone::FBObserverCenter::notifyObserversObjectWillChange(group);
}

void destroyAssociations(FBContainerView &view)
{
    // The view's delegate is the only way back to the association; a delegate of another kind is
    // left alone. The extra reference is needed because breakConnection makes the view drop its
    // own.
    if (auto *association = dynamic_cast<FBAssociation *>(view.delegate().get())) {
        const core::Ref<FBAssociation> keep(association);
        association->breakConnection();
    }
}

} // namespace panelore
