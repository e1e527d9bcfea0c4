/*
 * Keeps three lists in step: the objects held, those displayed, and the selected positions among
 * the displayed. New contents enter through setObjectArray, where fetch also ends, and pass
 * through updateDisplayedObjects, which sorts, filters and announces; validateSelection then drops
 * positions the shorter list no longer has. Selection requests meet in setSelectionIndexes, which
 * asks the observers, checks the positions, announces and posts. The setters for qualifier and
 * orderings only store, so a fetch or updateDisplayedObjects has to follow them.
 */
#include "FBDisplayGroup.h"

#include "DisplayGroupAnnouncement_p.h"
#include "FBDatabaseDataSource.h"
#include "FBDetailDataSource.h"
#include "FBNotificationCenterExtension.h"
#include "FBObserverCenter.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBArrayExtension.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/model/FBEntity.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBDisplayGroup, FBDelayedObserver, "FBDisplayGroup")
{
    // The notification handlers, reached through the notification center by name.
    c.method("objectDidChange:",
             [](FBDisplayGroup &group, const core::Ref<core::Notification> &notification) {
                 group.objectDidChange(notification);
             });
    // setDataSource registers the group under this very name, so the two strings have to change
    // together.
    c.method("contextDidInvalidateChanges:",
             [](FBDisplayGroup &group, const core::Ref<core::Notification> &notification) {
                 group.contextDidInvalidateChanges(notification);
             });
}

FBDisplayGroupDelegate::~FBDisplayGroupDelegate() = default;

FBDisplayGroup::FBDisplayGroup()
    : _objects(core::MutableArray::with()), _displayedObjects(core::MutableArray::with()),
      _selectionIndexes(core::MutableArray::with())
{
}

FBDisplayGroup::~FBDisplayGroup()
{
    auto *center = core::NotificationCenter::defaultCenter();
    center->removeObserver(this);
    // Here the delegate is the observer, not the group, so the removal above does not cover this
    // registration.
    if (dynamic_cast<FBDisplayGroupDelegate *>(_delegate.get()))
        center->removeObserverNameObject(_delegate.get(),
                                         FBDisplayGroupSelectionDidChangeNotification, this);
}

core::Ref<FBDisplayGroup> FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(
    const QString &entityName, const core::Ref<FBEditingContext> &editingContext)
{
    auto source =
        FBDatabaseDataSource::initWithEditingContextEntityName(editingContext, entityName);
    if (!source)
        return {};
    auto group = core::make<FBDisplayGroup>();
    group->setDataSource(source);
    return group;
}

core::Ref<FBDisplayGroup> FBDisplayGroup::createDisplayGroupForParentDisplayGroupDetailKey(
    const core::Ref<FBDisplayGroup> &parent, const QString &detailKey)
{
    if (!parent || !parent->dataSource())
        return {};
    auto source = parent->dataSource()->dataSourceQualifiedByKey(detailKey);
    if (!source)
        return {};
    auto group = core::make<FBDisplayGroup>();
    group->setDataSource(source);
    // This makes it a detail group: the parent's announcements now reach it as a delayed observer,
    // and the parent's shouldChangeSelection finds it among those to ask.
    FBObserverCenter::addObserverForObject(group, parent);
    return group;
}

// Set-up ------------------------------------------------------------------------------------

void FBDisplayGroup::setDataSource(const core::Ref<FBDataSource> &dataSource)
{
    // The old context may hold the last reference.
    const core::Id self(this);
    auto *center = core::NotificationCenter::defaultCenter();
    // Keeps the old data source until the method returns, since the assignment below may drop the
    // last other reference to it.
    const core::Ref<FBDataSource> old = _dataSource;
    if (FBEditingContext *context = dataSourceContext()) {
        center->removeObserverNameObject(this, InvalidatedAllObjectsNotification, context);
        // Still its editor, the old context would take the new data source away when it
        // shuts down.
        context->removeEditor(self);
    }
    // dataSourceContext reads this field: the call above found the old context and the one below
    // finds the new. Leaving has to stay before the assignment and joining after it.
    _dataSource = dataSource;
    if (FBEditingContext *context = dataSourceContext()) {
        context->addEditor(self);
        center->addObserverSelectorNameObject(this, core::Selector("contextDidInvalidateChanges:"),
                                              InvalidatedAllObjectsNotification, context);
    }
}

void FBDisplayGroup::createDatabaseDataSourceWithEditingContext(
    const core::Ref<FBEditingContext> &editingContext)
{
    setDataSource(FBDatabaseDataSource::initWithEditingContext(editingContext));
}

void FBDisplayGroup::releaseEditingContext()
{
    setDataSource({});
}

void FBDisplayGroup::setDelegate(const core::Id &delegate)
{
    auto *center = core::NotificationCenter::defaultCenter();
    // Undone while _delegate still names the old delegate; after the assignment its registration
    // could no longer be found. The cast is the same test that decides on registering.
    if (dynamic_cast<FBDisplayGroupDelegate *>(_delegate.get()))
        center->removeObserverNameObject(_delegate.get(),
                                         FBDisplayGroupSelectionDidChangeNotification, this);
    _delegate = delegate;
    // The group holds the delegate for as long as it is registered.
    if (auto *told = dynamic_cast<FBDisplayGroupDelegate *>(delegate.get()))
        center->addObserver(delegate.get(), FBDisplayGroupSelectionDidChangeNotification, this,
                            [told](const core::Ref<core::Notification> &notification) {
                                told->displayGroupDidChangeSelection(notification);
                            });
}

void FBDisplayGroup::setQualifier(const core::Ref<FBQualifier> &qualifier)
{
    _qualifier = qualifier;
}

void FBDisplayGroup::setSortOrderings(const core::Ref<core::Array> &sortOrderings)
{
    _sortOrderings = sortOrderings;
}

QString FBDisplayGroup::description() const
{
    const core::Ref<FBEntity> entity = _dataSource ? _dataSource->entity() : nullptr;
    return core::Object::description() + u' ' +
           (entity ? entity->name() : QStringLiteral("(null)"));
}

FBEditingContext *FBDisplayGroup::dataSourceContext() const
{
    // A borrowed pointer, nil without a data source; it is not held for the caller.
    return _dataSource ? _dataSource->editingContext().get() : nullptr;
}

// Contents ----------------------------------------------------------------------------------

void FBDisplayGroup::fetch()
{
    core::Ref<core::Array> fetched =
        _dataSource ? _dataSource->fetchObjectsWithSortOrderings(_sortOrderings) : nullptr;
    // The order is settled here because a data source need not apply the orderings:
    // FBDetailDataSource ignores them when it has no qualifier. A nil result skips the sort and
    // empties the group below.
    if (fetched)
        fetched = sortedArrayUsingSortOrderings(fetched, _sortOrderings);
    setObjectArray(fetched);
}

// A change of any held object reaches the group by a direct call: the handler is fixed here,
// and a group holds many objects.
void FBDisplayGroup::startObserving(const core::Ref<core::Array> &objects)
{
    if (!objects)
        return;
    auto *center = core::NotificationCenter::defaultCenter();
    // The handler captures the bare group pointer. That holds because the destructor removes the
    // group's registrations.
    for (const core::Id &object : objects->items())
        center->addObserver(this, ObjectDidChangeNotification, object.get(),
                            [this](const core::Ref<core::Notification> &notification) {
                                objectDidChange(notification);
                            });
}

void FBDisplayGroup::stopObserving(const core::Ref<core::Array> &objects)
{
    removeObserverNameObjects(*core::NotificationCenter::defaultCenter(), this,
                              ObjectDidChangeNotification, objects);
}

void FBDisplayGroup::setObjectArray(const core::Ref<core::Array> &objects)
{
    // All at once, whatever the flag says now.
    core::NotificationCenter::defaultCenter()->removeObserverNameObject(
        this, ObjectDidChangeNotification, nullptr);
    // A copy first: the array given may be this group's own.
    std::vector<core::Id> items = objects ? objects->items() : std::vector<core::Id>();
    // The contents are replaced inside the same array object, so a reference taken earlier from
    // allObjects() sees the new ones.
    _objects->mutableItems() = std::move(items);
    if (_observeObjects)
        startObserving(_objects);
    updateDisplayedObjects();
    // Needed even when updateDisplayedObjects returns early on an unchanged list: removeObject
    // shortens the displayed list without touching the selection.
    validateSelection();
}

void FBDisplayGroup::updateDisplayedObjects()
{
    if (_sortOrderings) {
        const core::Ref<core::Array> sorted =
            sortedArrayUsingSortOrderings(_objects, _sortOrderings);
        // The sort may hand back the array it was given, and then there is nothing to copy.
        if (sorted.get() != _objects.get())
            _objects->mutableItems() = sorted->items();
    }
    const core::Ref<core::Array> shown = _qualifier
                                             ? filteredArrayUsingQualifier(_objects, _qualifier)
                                             : core::Ref<core::Array>(_objects);
    // With an equal list nothing is announced, and auto-select is not tried again.
    if (shown->isEqualToArray(_displayedObjects.get()))
        return;
    // Lives to the end of the method, so the did-change goes out after the list and the selection
    // have settled. Auto-select announces inside it: the count of an observer in balanced mode
    // runs 1, 2, 1, 0, and it refreshes once.
    Announcement change(*this, DisplayGroupSelectionChange | DisplayGroupObjectArrayChange);
    _displayedObjects->mutableItems() = shown->items();
    // Selected positions are carried over as plain numbers. With [2] selected and five objects now
    // shown, [2] stays and means whichever object stands third.
    if (_autoSelect && _selectionIndexes->isEmpty() && !_displayedObjects->isEmpty())
        selectObjectAtIndex(0);
    validateSelection();
}

qsizetype FBDisplayGroup::numberOfDisplayedObjects() const
{
    return _displayedObjects->count();
}

core::Id FBDisplayGroup::displayedObjectAtIndex(qsizetype index) const
{
    // A negative index raises as well, with the same text.
    if (!(index >= 0 && index < _displayedObjects->count()))
        core::raiseInvalidParameter("index < [_displayedObjects count]");
    return _displayedObjects->objectAtIndex(index);
}

void FBDisplayGroup::removeObject(const core::Id &object)
{
    // Removes by identity, so an equal but distinct object stays. The selection is not adjusted
    // and nothing is announced here; both are left to the caller.
    _objects->removeObjectIdenticalTo(object);
    _displayedObjects->removeObjectIdenticalTo(object);
}

// Selection ---------------------------------------------------------------------------------

bool FBDisplayGroup::setSelectionIndexes(const core::Ref<core::Array> &indexes)
{
    const core::Ref<core::Array> given = indexes ? indexes : core::Array::with({});
    // Comes before the veto, so asking again for the current selection succeeds even when an
    // observer would refuse a change.
    if (given->isEqualToArray(_selectionIndexes.get()))
        return true;
    if (!shouldChangeSelection())
        return false;
    const qsizetype count = _displayedObjects->count();
    bool clears = given->isEmpty();
    for (const core::Id &n : given->items()) {
        auto number = core::cast<core::Number>(n);
        if (!number)
            return false;
        const long long position = number->longLongValue();
        if (position < -1)
            return false;
        // Stops the check, so later entries do not matter. With three objects shown, [0, -1, 99]
        // clears the selection, while [0, 99, -1] is refused at 99.
        if (position == -1) {
            clears = true;
            break;
        }
        if (position >= count)
            return false;
    }
    {
        // The inner scope ends before the notification is posted, so the did-change of this
        // selection is out before the delegate hears of it. Refused requests return earlier and
        // announce nothing.
        Announcement change(*this, DisplayGroupSelectionChange);
        if (clears)
            _selectionIndexes->removeAllObjects();
        else
            _selectionIndexes->mutableItems() = given->items();
    }
    postSelectionDidChangeNotification();
    return true;
}

core::Ref<core::Array> FBDisplayGroup::selectionIndexes() const
{
    // A new array, so the caller's copy does not follow later selections.
    return core::Array::with(_selectionIndexes->items());
}

qsizetype FBDisplayGroup::selectedIndex() const
{
    // The last entry counts, not the highest: [4, 1] gives 1. An empty selection has no last entry
    // and gives -1.
    const auto number = core::cast<core::Number>(_selectionIndexes->lastObject());
    return number ? qsizetype(number->longLongValue()) : -1;
}

void FBDisplayGroup::setSelectedIndex(qsizetype index)
{
    // -1 becomes an empty list, which equals an empty selection and then ends at once.
    // selectObjectAtIndex(-1) passes [-1] instead, so it asks the observers and posts even when
    // nothing was selected.
    setSelectionIndexes(index == -1 ? core::Array::with({})
                                    : core::Array::with({core::num((long long)index)}));
}

bool FBDisplayGroup::selectObjectAtIndex(qsizetype index)
{
    return setSelectionIndexes(core::Array::with({core::num((long long)index)}));
}

bool FBDisplayGroup::clearSelection()
{
    return setSelectionIndexes(core::Array::with({}));
}

bool FBDisplayGroup::selectObject(const core::Id &object)
{
    return selectObjectAtIndex(object ? _displayedObjects->indexOfObject(object) : -1);
}

bool FBDisplayGroup::selectObjects(const core::Ref<core::Array> &objects)
{
    // The order of the request is kept. With A, B, C displayed, asking for C, X, A gives [2, 0],
    // so A becomes the selected object. If none is displayed, the list is empty and clears the
    // selection.
    std::vector<core::Id> positions;
    if (objects)
        for (const core::Id &object : objects->items())
            if (const qsizetype at = _displayedObjects->indexOfObject(object); at >= 0)
                positions.push_back(core::num((long long)at));
    return setSelectionIndexes(core::Array::with(std::move(positions)));
}

bool FBDisplayGroup::selectObjectWithGlobalID(const core::Ref<FBGlobalID> &globalID)
{
    FBEditingContext *context = dataSourceContext();
    // Without a context or a global ID the nil passed on clears the selection; it does not leave
    // it as it was.
    return selectObject(context && globalID ? core::Id(context->objectForGlobalID(globalID))
                                            : core::Id());
}

bool FBDisplayGroup::selectNext()
{
    // With nothing selected, -1 + 1 selects the first object. At the last of three, position 3 is
    // refused.
    return selectObjectAtIndex(selectedIndex() + 1);
}

bool FBDisplayGroup::selectPrevious()
{
    const qsizetype at = selectedIndex();
    // Position 0 has to be stopped here, because 0 - 1 is -1 and would clear the selection. With
    // nothing selected, the request is for -2 and is refused as a bad position.
    return at != 0 && selectObjectAtIndex(at - 1);
}

core::Id FBDisplayGroup::selectedObject() const
{
    const qsizetype at = selectedIndex();
    // Checked again because removeObject can leave the position past the end until
    // validateSelection runs.
    return at >= 0 && at < _displayedObjects->count() ? _displayedObjects->objectAtIndex(at)
                                                      : core::Id();
}

core::Ref<core::Array> FBDisplayGroup::selectedObjects() const
{
    return arrayForIndexes(_displayedObjects, _selectionIndexes);
}

qsizetype FBDisplayGroup::numberOfSelectedObjects() const
{
    return _selectionIndexes->count();
}

bool FBDisplayGroup::shouldChangeSelection()
{
    const core::Ref<core::Array> observers = FBObserverCenter::observersForObject(this);
    if (!observers)
        return true;
    for (const core::Id &observer : observers->items()) {
        if (auto *observing = dynamic_cast<FBObserving *>(observer.get())) {
            // The answer has three states: NO ends the search, YES settles this observer, and no
            // value means that it has no opinion.
            if (const std::optional<bool> answer =
                    observing->shouldDisplayGroupChangeSelection(*this)) {
                if (!*answer)
                    return false;
                continue;
            }
        }
        // A group without an opinion of its own passes the question to its observers, so a veto
        // two levels down still holds the parent's selection in place.
        if (auto *detail = dynamic_cast<FBDisplayGroup *>(observer.get()))
            if (!detail->shouldChangeSelection())
                return false;
    }
    return true;
}

void FBDisplayGroup::validateSelection()
{
    const qsizetype count = _displayedObjects->count();
    // With three objects shown, [0, 4, 2] becomes [0, 2]. No lower bound is tested, since
    // setSelectionIndexes stores no negative position.
    std::erase_if(_selectionIndexes->mutableItems(), [count](const core::Id &n) {
        auto number = core::cast<core::Number>(n);
        return !number || number->longLongValue() >= count;
    });
}

void FBDisplayGroup::postSelectionDidChangeNotification()
{
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        FBDisplayGroupSelectionDidChangeNotification, core::Id(this));
}

// Values ------------------------------------------------------------------------------------

core::Id FBDisplayGroup::selectedObjectValueForKey(const QString &key) const
{
    const core::Id selected = selectedObject();
    return selected ? selected->valueForKey(key) : core::Id();
}

bool FBDisplayGroup::setSelectedObjectValueForKey(const core::Id &value, const QString &key)
{
    const core::Id selected = selectedObject();
    const core::Id current = selected ? selected->valueForKey(key) : core::Id();
    // A nil current value does not take this way out, so setting nil over nil is still announced
    // and passed to the object.
    if (current && current->isEqual(value.get()))
        return true;
    {
        // Announced also when nothing could be set: bound controls show the value again.
        Announcement change(*this, DisplayGroupObjectChange);
        // The value goes in between will-change and did-change; the result is read back only after
        // this scope has closed.
        if (selected)
            selected->takeValueForKey(value, key);
    }
    // The object may refuse the value (its rules, a read-only context, a key it lacks).
    return selected && core::isEqual(selected->valueForKey(key), value);
}

} // namespace keelstone
