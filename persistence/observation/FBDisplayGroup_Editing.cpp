// Inserting, deleting, their privilege checks, and the reactions to the editing context,
// to held objects and to a parent group.
#include "FBDisplayGroup.h"

#include "DisplayGroupAnnouncement_p.h"
#include "FBDataSource.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBArrayExtension.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace keelstone {

namespace {

const QString Project = QStringLiteral("Keelstone");
constexpr int InsertRefused = 3;
constexpr int DeleteRefused = 1;
constexpr unsigned ListChange = DisplayGroupSelectionChange | DisplayGroupObjectArrayChange;

} // namespace

// Insertion ---------------------------------------------------------------------------------

void FBDisplayGroup::insert()
{
    insertObjectAtIndex(_objects->count());
}

void FBDisplayGroup::insertObjectAtIndex(qsizetype index)
{
    if (!checkInsertPrivilege())
        return;
    if (const core::Ref<FBObject> object = _dataSource ? _dataSource->createObject() : nullptr)
        insertObject_atIndex(object, index);
}

void FBDisplayGroup::insertObject(const core::Ref<FBObject> &object)
{
    if (object)
        insertObject_atIndex(object, _objects->count());
}

void FBDisplayGroup::insertObject_atIndex(const core::Ref<FBObject> &object, qsizetype index)
{
    if (!object)
        return;
    // An object of the data source's own context passes without the test.
    if (object->editingContext().get() != dataSourceContext() && !checkInsertPrivilege())
        return;
    if (_objects->indexOfObjectIdenticalTo(object) >= 0) {
        Announcement change(*this, DisplayGroupSelectionChange);
        selectObject(object);
        return;
    }
    const qsizetype count = _objects->count();
    // Positions count as unsigned: a negative one is past the end too.
    if (index < 0 || index > count)
        index = count;
    Announcement change(*this, ListChange);
    if (!_dataSource || !_dataSource->insertObject(object))
        return;
    _objects->insertObjectAtIndex(object, index);
    if (_observeObjects)
        startObserving(core::Array::with({object}));
    updateDisplayedObjects();
    selectObject(object);
}

void FBDisplayGroup::insertObjects(const core::Ref<core::Array> &objects)
{
    Announcement change(*this, ListChange);
    std::vector<core::Id> handled;
    if (objects) {
        // A copy: the array given may change while its objects are inserted.
        const std::vector<core::Id> items = objects->items();
        for (const core::Id &o : items) {
            if (_objects->indexOfObjectIdenticalTo(o) >= 0) {
                handled.push_back(o);
                continue;
            }
            const auto object = core::cast<FBObject>(o);
            if (!object)
                break;
            if (object->editingContext().get() != dataSourceContext() && !checkInsertPrivilege())
                break;
            if (!_dataSource || !_dataSource->insertObject(object))
                break;
            _objects->addObject(object);
            if (_observeObjects)
                startObserving(core::Array::with({object}));
            handled.push_back(object);
        }
    }
    updateDisplayedObjects();
    // By identity among the displayed objects, after sorting and filtering.
    selectObjects(core::Array::with(std::move(handled)));
}

bool FBDisplayGroup::isInsertEnabled() const
{
    FBEditingContext *context = dataSourceContext();
    return !context || context->isInsertEnabled();
}

bool FBDisplayGroup::checkInsertPrivilege()
{
    if (isInsertEnabled())
        return true;
    FBErrorManager::errorCodeProject(InsertRefused, Project);
    return false;
}

// Deletion ----------------------------------------------------------------------------------

void FBDisplayGroup::delete_()
{
    deleteSelection();
}

void FBDisplayGroup::deleteSelection()
{
    const core::Ref<core::Array> objects = selectedObjects();
    if (!checkDeletePrivilegeForObjects(objects))
        return;
    if (!shouldChangeSelection())
        return;
    Announcement change(*this, ListChange);
    std::vector<core::Id> deleted;
    for (const core::Id &o : objects->items()) {
        // A database data source's context reports the deletion to this group (an editor)
        // before it answers, which already removes the object and selects again.
        if (!_dataSource || !_dataSource->deleteObject(core::cast<FBObject>(o)))
            break;
        removeObject(o);
        deleted.push_back(o);
    }
    if (deleted.empty())
        return;
    if (_observeObjects)
        stopObserving(core::Array::with(deleted));
    const qsizetype count = _displayedObjects->count();
    if (selectedIndex() >= count)
        selectObjectAtIndex(count - 1);
    if (selectedIndex() < 0)
        selectObjectAtIndex(0);
    // A selection not given in ascending order, or a veto above, may leave positions past
    // the end.
    validateSelection();
}

void FBDisplayGroup::deleteDisplayedObjectAtIndex(qsizetype index)
{
    if (!shouldChangeSelection())
        return;
    if (!(index >= 0 && index < _displayedObjects->count()))
        core::raiseInvalidParameter("index < [_displayedObjects count]");
    const core::Id object = _displayedObjects->objectAtIndex(index);
    if (!checkDeletePrivilegeForObjects(core::Array::with({object})))
        return;
    Announcement change(*this, ListChange);
    if (!_dataSource || !_dataSource->deleteObject(core::cast<FBObject>(object)))
        return;
    if (_observeObjects)
        stopObserving(core::Array::with({object}));
    removeObject(object);
    const qsizetype count = _displayedObjects->count();
    // Taken as unsigned: also when nothing is selected.
    if (size_t(selectedIndex()) >= size_t(count))
        selectObjectAtIndex(count - 1);
    validateSelection();
}

bool FBDisplayGroup::isDeleteEnabled()
{
    return !_dataSource || _dataSource->shouldDeleteObjects(selectedObjects());
}

bool FBDisplayGroup::checkDeletePrivilege()
{
    return checkDeletePrivilegeForObjects(selectedObjects());
}

bool FBDisplayGroup::checkDeletePrivilegeForObjects(const core::Ref<core::Array> &objects)
{
    if (!_dataSource || _dataSource->shouldDeleteObjects(objects))
        return true;
    FBErrorManager::errorCodeProject(DeleteRefused, Project);
    return false;
}

// Reactions ---------------------------------------------------------------------------------

void FBDisplayGroup::contextDidInvalidateChanges(const core::Ref<core::Notification> &)
{
    if (_fetchOnLoad || (_dataSource && _dataSource->isQualifyingDatabaseDataSource()))
        fetch();
    else
        setObjectArray({});
}

void FBDisplayGroup::editingContextDidDeleteObject(FBEditingContext &,
                                                   const core::Ref<FBObject> &object)
{
    if (!object || _displayedObjects->indexOfObjectIdenticalTo(object) < 0)
        return;
    // The context may hold this group only through its editor list.
    const core::Id self(this);
    const core::Ref<core::MutableArray> remembered =
        core::MutableArray::with(selectedObjects()->items());
    Announcement change(*this, ListChange);
    if (_observeObjects)
        stopObserving(core::Array::with({object}));
    removeObject(object);
    remembered->removeObjectIdenticalTo(object);
    selectObjects(remembered);
    // A veto keeps the old positions, which may now lie past the end.
    validateSelection();
}

void FBDisplayGroup::editingContextWillRemoveUnsavedObjects(const core::Ref<core::Array> &objects)
{
    // A group that refetches leaves this to its refetch.
    if (_fetchOnLoad || (_dataSource && _dataSource->isQualifyingDatabaseDataSource()))
        return;
    Announcement change(*this, ListChange);
    if (!objects)
        return;
    if (_observeObjects)
        stopObserving(objects);
    for (const core::Id &o : objects->items())
        removeObject(o);
    validateSelection();
}

void FBDisplayGroup::objectDidChange(const core::Ref<core::Notification> &notification)
{
    const core::Id object = notification ? notification->object() : core::Id();
    if (!object)
        return;
    // A group holds many objects and is seldom observed by name: the user info is made
    // only for a post that reaches someone.
    auto *center = core::NotificationCenter::defaultCenter();
    if (center->hasObserversForNameObject(ObjectDidChangeNotification, this)) {
        const core::Ref<core::Dictionary> info = notification->userInfo();
        const auto userInfo = info ? core::cast<core::MutableDictionary>(info->mutableCopy())
                                   : core::MutableDictionary::with();
        userInfo->setObjectForKey(object, QStringLiteral("object"));
        center->postNotificationNameObjectUserInfo(ObjectDidChangeNotification, core::Id(this),
                                                   userInfo);
    }
    Announcement change(*this, DisplayGroupObjectChange);
}

void FBDisplayGroup::subjectChanged()
{
    const core::Ref<core::Array> changed = changedObjects();
    for (const core::Id &object : changed->items()) {
        auto *parent = dynamic_cast<FBDisplayGroup *>(object.get());
        if (!parent)
            continue;
        if (_dataSource)
            _dataSource->qualifyWithObject(core::cast<FBObject>(parent->selectedObject()));
        fetch();
        return;
    }
}

} // namespace keelstone
