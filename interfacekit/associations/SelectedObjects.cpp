/*
 * Deletes a display group's selection and offers the object IDs of that selection to a pasteboard.
 * The deletion takes one of two paths, depending on whether the group's data source has an editing
 * context.
 */
#include "SelectedObjects_p.h"

#include "FBTableViewAssociation.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/objects/FBObject.h>
#include <persistence/observation/FBDataSource.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>

namespace panelore::detail {

void deleteSelection(keelstone::FBDisplayGroup &group, bool editingContextEditable)
{
    // Keeps the group alive until the deletion has finished.
    const core::Ref<keelstone::FBDisplayGroup> keep(&group);
    const keelstone::FBDataSource *source = group.dataSource().get();
    if (source && source->editingContext()) {
        // On this path the group alone does the deleting and editingContextEditable plays no part;
        // a refused privilege leaves the selection as it is.
        if (group.checkDeletePrivilege())
            group.delete_();
        return;
    }
    if (editingContextEditable) {
        const core::Ref<core::Array> selected = group.selectedObjects();
        // The last object's context serves for the whole selection. If that object is not a stored
        // one or has no context, the loop is skipped and just the group deletes.
        const auto last = core::cast<keelstone::FBObject>(selected->lastObject());
        if (const core::Ref<keelstone::FBEditingContext> context =
                last ? last->editingContext() : nullptr)
            for (const core::Id &object : selected->items())
                context->deleteObject(core::cast<keelstone::FBObject>(object));
    }
    group.delete_();
}

core::Ref<core::Data> archivedObjectIDs(const core::Ref<core::Array> &objects)
{
    // A null array gives the archive of an empty array, not null. Of three objects, one without an
    // ID, two IDs are archived.
    std::vector<core::Id> ids;
    if (objects)
        for (const core::Id &object : objects->items())
            if (auto stored = core::cast<keelstone::FBObject>(object))
                if (core::Ref<keelstone::FBObjectID> id = stored->objectID())
                    ids.push_back(id);
    return core::Data::with(
        core::Archiver::archivedDataWithRootObject(core::Array::with(std::move(ids))));
}

void provideSelectedObjectIDs(keelstone::FBDisplayGroup &group, ui::Pasteboard *pasteboard,
                              const QString &type)
{
    if (!pasteboard || type != FBObjectIDPboardType || group.numberOfSelectedObjects() == 0)
        return;
    pasteboard->setDataForType(archivedObjectIDs(group.selectedObjects()), type);
}

} // namespace panelore::detail
