// What is dropped on the session window: stored objects on the bookmark pane become the
// user's bookmarks; files from the file manager on the object list go into a new folder.
#include "SessionController.h"

#include <app/windows/WindowController.h>

#include <document/model/Book.h>
#include <document/model/Document.h>
#include <document/model/Folder.h>

#include <interfacekit/associations/FBTableViewAssociation.h>
#include <interfacekit/meta/FBMetaController.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/FBObjectID.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

namespace quillary {

namespace {

// The object IDs on the pasteboard. They come from another process: only arrays and object
// IDs (with their texts) are made, and a damaged archive, or one holding anything but object
// IDs, raises, which ends the drop.
core::Ref<core::Array> droppedObjectIDs(ui::Pasteboard &pasteboard)
{
    if (!pasteboard.types().contains(panelore::FBObjectIDPboardType))
        return {};
    const core::Ref<core::Data> data = pasteboard.dataForType(panelore::FBObjectIDPboardType);
    if (!data)
        return {};
    core::UnarchiverLimits limits;
    limits.classes = {QStringLiteral("Array"), QStringLiteral("MutableArray"),
                      QStringLiteral("FBObjectID"), QStringLiteral("String")};
    limits.uniqueContainers = true;
    const auto ids =
        core::cast<core::Array>(core::Unarchiver::unarchiveObjectWithData(data->bytes(), limits));
    if (!ids)
        return ids;
    for (const core::Id &id : *ids)
        if (!core::cast<keelstone::FBObjectID>(id))
            core::Exception::raise(QStringLiteral("NSArchiverArchiveInconsistency"),
                                   QStringLiteral("The dragged objects are no object IDs."));
    return ids;
}

bool takesBookmarks(const core::Id &object)
{
    return core::cast<tessaline::Document>(object) || core::cast<tessaline::Book>(object) ||
           core::cast<tessaline::Folder>(object);
}

} // namespace

void SessionController::concludeDragOperationContainerView(ui::DraggingInfo *info,
                                                           panelore::FBContainerView *)
{
    if (!info || !_editingContext || !_bookmarkDisplayGroup)
        return;
    const core::Ref<ui::Pasteboard> pasteboard = info->draggingPasteboard();
    const core::Ref<core::Array> ids = pasteboard ? droppedObjectIDs(*pasteboard) : nullptr;
    if (!ids)
        return;
    // Only objects of this session's database are answered.
    const core::Ref<core::Array> objects = _editingContext->objectsForObjectIDs(ids);
    if (!objects)
        return;
    const core::Ref<keelstone::FBEntity> entity =
        _editingContext->model()->entityNamed(QStringLiteral("Bookmark"));
    if (!entity)
        return;
    for (const core::Id &item : *objects) {
        if (!takesBookmarks(item))
            continue;
        const auto object = core::cast<keelstone::FBObject>(item);
        const core::Ref<keelstone::FBObject> bookmark =
            keelstone::FBObject::createObjectForEntity(entity);
        if (!bookmark)
            continue;
        bookmark->takeValueForKey(core::str(_metaController->currentUser()),
                                  QStringLiteral("user"));
        object->addObjectToBothSidesOfRelationshipWithKey(bookmark, QStringLiteral("bookmarks"));
        _bookmarkDisplayGroup->insertObject(bookmark);
    }
}

void SessionController::concludeDragOperationTableView(ui::DraggingInfo *info,
                                                       panelore::FBTableView *)
{
    const core::Ref<ui::Pasteboard> pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!pasteboard || !pasteboard->types().contains(ui::FilenamesPboardType))
        return;
    const auto paths =
        core::cast<core::Array>(pasteboard->propertyListForType(ui::FilenamesPboardType));
    if (!paths || paths->isEmpty())
        return;
    const core::Ref<WindowController> folder = newFolder();
    if (!folder)
        return;
    // The folder takes the files once the drop has ended and its window is up.
    core::performSelectorWithObjectAfterDelay(
        core::Id(this), core::Selector("addFilesLater:"),
        core::Id(core::Array::with({core::Id(folder), core::Id(paths)})), 1.0);
    ui::Application::sharedApplication()->activateIgnoringOtherApps(true);
    folder->showMainWin();
}

void SessionController::addFilesLater(const core::Id &arguments)
{
    const auto pair = core::cast<core::Array>(arguments);
    if (!pair || pair->count() != 2)
        return;
    const core::Id folder = pair->objectAtIndex(0);
    if (folder && folder->respondsToSelector(core::Selector("addFiles:")))
        folder->perform("addFiles:", {pair->objectAtIndex(1)});
}

} // namespace quillary
