/*
 * Feeds an outline from a graph of related objects and writes drops back into that graph.
 * Connecting walks the binding from the group's entity and records one level description per
 * entity name; later look-ups start from an object's entity and read that table. A selection
 * change builds a new root item, and children are then created lazily as the outline asks for
 * them. Insertions and removals change the relationships first, renumber the sort attribute, then
 * invalidate the item and reload it. Connect before use: without the level table items have no
 * children and accept no drops.
 */
#include "FBOutlineViewAssociation.h"

#include "AssociationValues_p.h"
#include "FBTableViewAssociation.h"
#include "OutlineCellManagerProtocol.h"
#include "SelectedObjects_p.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>
#include <persistence/observation/FBDataSource.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/controls/Cell.h>
#include <platform/ui/lists/OutlineView.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/Archiver.h>
#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace panelore {

// Makes the aspect list available through the runtime class as well as through the C++ static
// method.
CORE_DEFINE_CLASS(FBOutlineViewAssociation, FBAssociation, "FBOutlineViewAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBOutlineViewAssociation::aspects()); });
}

OutlineCellManagerProtocol::~OutlineCellManagerProtocol() = default;

// The default answer, an empty optional, leaves the cached children as they are. That differs from
// an optional holding a null array, which childrenForItem turns into an empty list.
std::optional<core::Ref<core::Array>>
OutlineCellManagerProtocol::displayChildrenForObject(const core::Ref<core::Array> &,
                                                     const core::Id &)
{
    return std::nullopt;
}

// Null means no opinion, so the association decides from its level table.
core::Ref<core::Number> OutlineCellManagerProtocol::outlineViewIsObjectExpandable(ui::OutlineView *,
                                                                                  const core::Id &)
{
    return nullptr;
}

using keelstone::FBDisplayGroup;
using keelstone::FBEntity;
using keelstone::FBObject;
using keelstone::FBRelationship;

namespace {

QString levelText(const core::Ref<core::Dictionary> &level, const char *key)
{
    return level ? core::textOf(level->objectForKey(key)) : QString();
}

// A missing or non-numeric text counts as 0, which the callers' "> 0" tests read as switched off.
// Surrounding blanks are tolerated: " 1 " gives 1.
int levelFlag(const core::Ref<core::Dictionary> &level, const char *key)
{
    return levelText(level, key).trimmed().toInt();
}

// Ascending by the attribute. Anything that is not an array, including a null relationship value,
// gives an empty array, so callers can loop without a null check.
core::Ref<core::Array> sortedBy(const core::Id &objects, const QString &attribute)
{
    const auto array = core::cast<core::Array>(objects);
    if (!array)
        return core::Array::with({});
    return keelstone::sortedArrayUsingSortOrderings(
        array,
        core::Array::with({keelstone::FBSortOrdering::sortOrderingWithKey(attribute, true)}));
}

// Null and non-number values count as 0, which makes a missing predecessor equal to the position
// before the first child.
long intOf(const core::Id &value)
{
    const auto n = core::cast<core::Number>(value);
    return n ? long(n->longLongValue()) : 0;
}

// The relationship path from a parent to the children a level description names; empty
// when the description lacks a key.
QString valuePathOf(const core::Ref<core::Dictionary> &level)
{
    const QStringList sort = levelText(level, "sortKey").split(u'.', Qt::SkipEmptyParts);
    const QStringList value = levelText(level, "valueKey").split(u'.', Qt::SkipEmptyParts);
    if (sort.isEmpty() || value.isEmpty())
        return {};
    // With sortKey "links.position" and valueKey "target.title" the path is "links.target",
    // through the join object. With valueKey "title" it is just "links", since the related objects
    // are the children themselves.
    return value.size() > 1 ? sort.first() + u'.' + value.first() : sort.first();
}

} // namespace

// The level table is created once here and afterwards only emptied and refilled, so the methods
// use it without a null check.
FBOutlineViewAssociation::FBOutlineViewAssociation(const core::Id &outlineView)
    : FBAssociation(outlineView), _progressDic(core::MutableDictionary::with())
{
}

FBOutlineViewAssociation::~FBOutlineViewAssociation() = default;

// The array is built on the first call and the same one is handed out afterwards.
core::Ref<core::Array> FBOutlineViewAssociation::aspects()
{
    static const core::Ref<core::Array> list = core::Array::with({core::str(detail::SourceAspect)});
    return list;
}

core::Ref<core::Array> FBOutlineViewAssociation::classAspects() const
{
    return aspects();
}

// Null when the display object is not an outline; the callers test for that before they touch the
// view.
ui::OutlineView *FBOutlineViewAssociation::outlineView() const
{
    return dynamic_cast<ui::OutlineView *>(_displayObject.get());
}

// A manager that does not implement the protocol gives null here and is then treated like no
// manager at all.
OutlineCellManagerProtocol *FBOutlineViewAssociation::cellManager() const
{
    return dynamic_cast<OutlineCellManagerProtocol *>(_outlineCellManager.get());
}

// The outline stands for its top level with a null item, while the tree methods need a real one,
// so null maps to the root item. The result is borrowed and can still be null: without a selected
// object there is no root, and an item of another class fails the cast.
FBOutlineItem *FBOutlineViewAssociation::itemOrRoot(const core::Id &item) const
{
    if (!item)
        return _rootItem.get();
    return dynamic_cast<FBOutlineItem *>(item.get());
}

// Builds the level table before the outline gets its delegate and data source, because a reload
// may ask for children at once and those depend on the table.
void FBOutlineViewAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    _progressDic->removeAllObjects();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    // The first level description belongs to the group's own entity. Without a data source the
    // entity is null and the loop below registers nothing.
    core::Ref<FBEntity> entity =
        group && group->dataSource() ? group->dataSource()->entity() : nullptr;
    if (_bindArray)
        for (const core::Id &item : _bindArray->items()) {
            const auto level = core::cast<core::Dictionary>(item);
            if (!entity)
                break;
            // Keyed by entity name, so if the path returns to an entity already visited, the later
            // description replaces the earlier one.
            _progressDic->setObjectForKey(level, entity->name());
            const QString path = valuePathOf(level);
            if (path.isEmpty()) {
                core::Log::error(QStringLiteral("sortKey and valueKey must not be nil!"));
                break;
            }
            const core::Ref<FBRelationship> relationship =
                entity->findRelationshipNamed(path, true);
            // The destination becomes the entity the next description is stored under. A path that
            // resolves to no relationship leaves null, which ends the walk at the next
            // description.
            entity = relationship ? relationship->destinationEntity() : nullptr;
        }
    if (ui::OutlineView *outline = outlineView()) {
        outline->setDelegate(this);
        outline->setDataSource(this);
    }
    // Comes last, so that the reload it triggers finds both the level table and this object as
    // data source.
    subjectChanged();
}

void FBOutlineViewAssociation::breakConnection()
{
    keepUntilEndOfEvent();
    if (ui::OutlineView *outline = outlineView()) {
        // Delegate and data source are cleared separately and only while they still point here, so
        // a replacement installed by someone else in the meantime stays in place.
        if (outline->outlineDelegate() == this)
            outline->setDelegate(nullptr);
        if (outline->outlineDataSource() == this)
            outline->setDataSource(nullptr);
    }
    // Connecting does not bring the manager back; it has to be set again before the association is
    // reused.
    _outlineCellManager = nullptr;
    FBAssociation::breakConnection();
}

// Replaces the root item on each call, even for the same selected object, and with it drops the
// children cached below the old root. Without a selected object the root is null and the outline
// shows no rows.
void FBOutlineViewAssociation::subjectChanged()
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (!isConnected())
        return;
    const auto selected = group ? core::cast<FBObject>(group->selectedObject()) : nullptr;
    // The root is not displayed as a row, hence the empty title key and no editing.
    _rootItem = selected ? core::make<FBOutlineItem>(selected, QString(), false) : nullptr;
    if (ui::OutlineView *outline = outlineView())
        outline->reloadData();
}

// Model look-ups.

core::Ref<core::Dictionary> FBOutlineViewAssociation::progressDicForEntity(const FBEntity *entity)
{
    // Climbs the inheritance chain, so a sub-entity without a description of its own uses that of
    // its nearest ancestor. A null entity falls straight through to null.
    for (; entity; entity = entity->parentEntity())
        if (auto level = core::cast<core::Dictionary>(_progressDic->objectForKey(entity->name())))
            return level;
    return nullptr;
}

QString FBOutlineViewAssociation::valueRelationshipKeyForEntity(const FBEntity *entity)
{
    return valuePathOf(progressDicForEntity(entity));
}

// Leads from a parent to the entity of its children, across the join objects where there are any.
// Drop validation and insertion use its destination to decide which objects fit.
core::Ref<FBRelationship>
FBOutlineViewAssociation::valueRelationshipForEntity(const FBEntity *entity)
{
    const QString path = valueRelationshipKeyForEntity(entity);
    return entity && !path.isEmpty() ? entity->findRelationshipNamed(path, true) : nullptr;
}

// Gives the relationship to change on the parent, which holds join objects when valueKey has two
// parts, and through property the attribute that orders it. For "links.position" these are "links"
// and "position". A null property is allowed for callers that need only the relationship.
core::Ref<FBRelationship>
FBOutlineViewAssociation::sortRelationshipForEntityProperty(const FBEntity *entity,
                                                            QString *property)
{
    const QStringList sort =
        levelText(progressDicForEntity(entity), "sortKey").split(u'.', Qt::SkipEmptyParts);
    if (!entity || sort.isEmpty())
        return nullptr;
    if (property)
        *property = sort.last();
    return entity->relationshipNamed(sort.first());
}

// The relationship from a join object to the actual child, "target" for valueKey "target.title".
// Null for a one-part valueKey, which insertion and removal take to mean that children hang
// directly on the parent.
core::Ref<FBRelationship>
FBOutlineViewAssociation::extendingRelationshipForEntity(const FBEntity *entity)
{
    const QStringList value =
        levelText(progressDicForEntity(entity), "valueKey").split(u'.', Qt::SkipEmptyParts);
    const core::Ref<FBRelationship> sort = sortRelationshipForEntityProperty(entity, nullptr);
    if (value.size() < 2 || !sort || !sort->destinationEntity())
        return nullptr;
    return sort->destinationEntity()->relationshipNamed(value.first());
}

bool FBOutlineViewAssociation::holds(const FBEntity *destination, const FBEntity *entity)
{
    if (!destination || !entity)
        return false;
    if (destination == entity)
        return true;
    // Objects of a sub-entity fit wherever their ancestor does, so the whole list of sub-entities
    // is compared by identity.
    for (const core::Ref<FBEntity> &sub : destination->subEntitiesVisitChildren())
        if (sub.get() == entity)
            return true;
    return false;
}

// Shifts the children behind the given sort index upwards so that count new ones fit in steps of
// 2. The caller then numbers the new ones from that index on and refreshes afterwards.
void FBOutlineViewAssociation::makeRoomInObjectForNumberOfToBeInsertedItemsAfterItemWithSortIndex(
    const core::Ref<FBObject> &object, long count, const core::Id &sortIndex)
{
    QString attribute;
    const core::Ref<FBRelationship> relationship =
        object ? sortRelationshipForEntityProperty(object->entity().get(), &attribute) : nullptr;
    if (!relationship)
        return;
    const long after = intOf(sortIndex);
    std::vector<core::Id> moving;
    const core::Ref<core::Array> children =
        sortedBy(object->valueForKey(relationship->name()), attribute);
    // A null sort index means insertion at the very front, so all children move.
    for (const core::Id &child : children->items())
        if (!sortIndex || intOf(child->valueForKey(attribute)) > after)
            moving.push_back(child);
    long k = 0;
    // With children at 2, 4, 6, 8 and two objects to go in after 4, the last two move to 4+4+0+2 =
    // 10 and 12. That leaves 6 and 8 for the new ones.
    for (const core::Id &child : moving)
        child->takeValueForKey(core::num((long long)(after + 2 * count + 2 * k++ + 2)), attribute);
}

// Renumbers the children 2, 4, 6 and so on in their present order, which closes gaps left by
// removals, moves or skipped objects.
void FBOutlineViewAssociation::refreshSortIndexesOfObject(const core::Ref<FBObject> &object)
{
    QString attribute;
    const core::Ref<FBRelationship> relationship =
        object ? sortRelationshipForEntityProperty(object->entity().get(), &attribute) : nullptr;
    if (!relationship)
        return;
    long long index = 2;
    const core::Ref<core::Array> children =
        sortedBy(object->valueForKey(relationship->name()), attribute);
    for (const core::Id &child : children->items()) {
        child->takeValueForKey(core::num(index), attribute);
        index += 2;
    }
}

// Tree operations.

core::Ref<core::Array> FBOutlineViewAssociation::childrenForItem(FBOutlineItem *item)
{
    if (!item || !item->object())
        return nullptr;
    const core::Ref<FBObject> &object = item->object();
    // An empty result is cached too, so the relationship is not read again until the item is
    // invalidated.
    if (!item->children()) {
        const core::Ref<core::Dictionary> level = progressDicForEntity(object->entity().get());
        const QStringList sort = levelText(level, "sortKey").split(u'.', Qt::SkipEmptyParts);
        const QStringList value = levelText(level, "valueKey").split(u'.', Qt::SkipEmptyParts);
        std::vector<core::Id> children;
        if (!sort.isEmpty() && !value.isEmpty()) {
            const bool editable = levelFlag(level, "targetEditable") > 0;
            const core::Ref<core::Array> related =
                sortedBy(object->valueForKey(sort.first()), sort.last());
            for (const core::Id &entry : related->items()) {
                // Through join objects the child is what the join points to. Entries that lead to
                // no object are left out, so the cached list can be shorter than the relationship.
                const auto child = core::cast<FBObject>(
                    value.size() > 1 ? entry->valueForKey(value.first()) : entry);
                if (child)
                    children.push_back(core::make<FBOutlineItem>(child, value.last(), editable));
            }
        }
        item->setChildren(core::Array::with(std::move(children)));
    }
    // The filter runs on each call and its result is not stored, so a manager can change its
    // answer with no more than a reload.
    if (OutlineCellManagerProtocol *manager = cellManager())
        if (auto shown = manager->displayChildrenForObject(item->children(), object))
            return *shown ? *shown : core::Array::with({});
    return item->children();
}

core::Ref<FBOutlineItem> FBOutlineViewAssociation::parentForItem(FBOutlineItem *item)
{
    ui::OutlineView *outline = outlineView();
    if (!outline || !item)
        return nullptr;
    const long row = outline->rowForItem(item);
    if (row < 0)
        return nullptr;
    const long level = outline->levelForRow(row);
    core::Ref<FBOutlineItem> candidate = _rootItem;
    // Looks upwards for the nearest row with a smaller level. With row levels 0, 1, 1 the item in
    // row 2 passes row 1 and stops at row 0; if no such row exists, the root stays the candidate.
    for (long above = row - 1; above >= 0; --above)
        if (outline->levelForRow(above) < level) {
            candidate = core::cast<FBOutlineItem>(outline->itemAtRow(above));
            break;
        }
    const core::Ref<core::Array> children = childrenForItem(candidate.get());
    // The candidate is confirmed by identity, because the rows on screen may be older than the
    // children the item has now.
    return children && children->indexOfObjectIdenticalTo(item) >= 0 ? candidate : nullptr;
}

long FBOutlineViewAssociation::indexOfChildInItem(FBOutlineItem *child, FBOutlineItem *item)
{
    ui::OutlineView *outline = outlineView();
    // The root is exempt from the row test because it is not displayed and so has no row.
    if (!outline || !child || !item || outline->rowForItem(child) < 0 ||
        (item != _rootItem.get() && outline->rowForItem(item) < 0))
        return -1;
    const core::Ref<core::Array> shown = childrenForItem(item);
    return shown ? long(shown->indexOfObjectIdenticalTo(child)) : -1;
}

// With A, B, C, D cached and only B and D shown, shown index 0 gives 1, index 1 gives 3 and index
// 2 gives 3+1 = 4. A negative index counts as the first shown child.
long FBOutlineViewAssociation::storedIndexForShownIndex(FBOutlineItem *item, long index)
{
    // Must run before the cached children are read, since this call fills the cache.
    const core::Ref<core::Array> shown = childrenForItem(item);
    if (!shown || shown->count() == 0 || !item->children())
        return index;
    const core::Ref<core::Array> &cached = item->children();
    if (index >= 0 && index < shown->count())
        return long(cached->indexOfObjectIdenticalTo(shown->objectAtIndex(index)));
    if (index < 0)
        return long(cached->indexOfObjectIdenticalTo(shown->objectAtIndex(0)));
    return long(cached->indexOfObjectIdenticalTo(shown->lastObject())) + 1;
}

// Makes the view read the rows again but keeps the cached children. After a change to the
// relationships the item has to be invalidated first, as the insert and remove methods do.
void FBOutlineViewAssociation::reloadItem(FBOutlineItem *item)
{
    ui::OutlineView *outline = outlineView();
    if (!outline || !item)
        return;
    if (item == _rootItem.get())
        outline->reloadData();
    else
        outline->reloadItemReloadChildren(item, true);
}

// Searches depth first and returns the first match, so an object shown under several parents is
// found once. Collapsed branches are searched as well, which builds their child caches on the way.
core::Ref<FBOutlineItem>
FBOutlineViewAssociation::itemForObjectItems(const core::Id &object,
                                             const core::Ref<core::Array> &items)
{
    if (!items)
        return nullptr;
    for (const core::Id &entry : items->items()) {
        auto item = core::cast<FBOutlineItem>(entry);
        if (!item)
            continue;
        if (item->object().get() == object.get())
            return item;
        if (auto found = itemForObjectItems(object, childrenForItem(item.get())))
            return found;
    }
    return nullptr;
}

void FBOutlineViewAssociation::reloadObject(const core::Ref<FBObject> &object)
{
    // The root object is left alone here; only items below it are looked up.
    if (!_rootItem || !object || object == _rootItem->object())
        return;
    if (const core::Ref<FBOutlineItem> item =
            itemForObjectItems(object, childrenForItem(_rootItem.get())))
        reloadItem(item.get());
}

// Changes the relationships only; the item variant below also updates the outline. Moving works
// too: with A, B, C at 2, 4, 6 and A inserted at index 2, C shifts to 8, A takes 6, and the
// refresh leaves B, A, C at 2, 4, 6.
void FBOutlineViewAssociation::insertObjectsIntoObjectAtIndex(const core::Ref<core::Array> &objects,
                                                              const core::Ref<FBObject> &parent,
                                                              long index)
{
    if (!objects || !parent)
        return;
    const FBEntity *entity = parent->entity().get();
    QString attribute;
    const core::Ref<FBRelationship> sort = sortRelationshipForEntityProperty(entity, &attribute);
    const core::Ref<FBRelationship> value = valueRelationshipForEntity(entity);
    const core::Ref<FBRelationship> join = extendingRelationshipForEntity(entity);
    if (!sort || !value)
        return;
    const QString key = sort->name();
    const core::Ref<core::Array> current = sortedBy(parent->valueForKey(key), attribute);
    // Out-of-range places become the front or the end, so the predecessor can be read without a
    // further test.
    index = std::clamp(index, 0L, long(current->count()));
    const core::Id before =
        index > 0 ? current->objectAtIndex(index - 1)->valueForKey(attribute) : core::Id();
    // Room is made before any new number is given out; otherwise new and old children would share
    // sort values and their order would be undefined.
    makeRoomInObjectForNumberOfToBeInsertedItemsAfterItemWithSortIndex(
        parent, long(objects->count()), before);
    long long running = intOf(before);
    for (const core::Id &entry : objects->items()) {
        const auto object = core::cast<FBObject>(entry);
        // Objects of an entity the level cannot hold are skipped without using up a number. The
        // spare room reserved for them disappears in the final refresh.
        if (!object || !holds(value->destinationEntity().get(), object->entity().get()))
            continue;
        running += 2;
        if (!join) {
            parent->addObjectToBothSidesOfRelationshipWithKey(object, key);
            object->takeValueForKey(core::num(running), attribute);
            continue;
        }
        // An existing join object for the same child is reused and only gets a new position, so a
        // move inside one parent adds no second join.
        core::Ref<FBObject> link;
        if (const auto related = core::cast<core::Array>(parent->valueForKey(key)))
            for (const core::Id &candidate : related->items())
                if (candidate->valueForKey(join->name()).get() == object.get())
                    link = core::cast<FBObject>(candidate);
        if (!link) {
            link = FBObject::createObjectForEntity(sort->destinationEntity());
            link->takeValueForKey(object, join->name());
            parent->addObjectToBothSidesOfRelationshipWithKey(link, key);
            // Adding the join to the relationship may already have put it into a context, so it is
            // inserted only if it still has none.
            if (parent->editingContext() && !link->editingContext())
                parent->editingContext()->insertObject(link);
        }
        link->takeValueForKey(core::num(running), attribute);
    }
    refreshSortIndexesOfObject(parent);
}

void FBOutlineViewAssociation::insertObjectsIntoItemAtIndex(const core::Ref<core::Array> &objects,
                                                            FBOutlineItem *item, long index)
{
    if (!item)
        return;
    // Holds the item through the reload, during which the outline may let go of it.
    const core::Ref<FBOutlineItem> keep(item);
    insertObjectsIntoObjectAtIndex(objects, item->object(), index);
    // Invalidated after the change and before the reload; in another order the outline would show
    // the old children again.
    item->invalidateChildren();
    reloadItem(item);
}

// Takes objects out of the relationship and renumbers the rest. Neither the children nor the join
// objects are deleted here.
void FBOutlineViewAssociation::removeObjectsFromObject(const core::Ref<core::Array> &objects,
                                                       const core::Ref<FBObject> &parent)
{
    if (!objects || !parent)
        return;
    const FBEntity *entity = parent->entity().get();
    const core::Ref<FBRelationship> sort = sortRelationshipForEntityProperty(entity, nullptr);
    const core::Ref<FBRelationship> join = extendingRelationshipForEntity(entity);
    if (!sort)
        return;
    const QString key = sort->name();
    for (const core::Id &entry : objects->items()) {
        const auto object = core::cast<FBObject>(entry);
        if (!object)
            continue;
        core::Ref<FBObject> member = object;
        // Through join objects the relationship holds the join, not the child, so the join
        // pointing to the child is what gets removed. If none does, nothing happens for that
        // child.
        if (join) {
            member = nullptr;
            if (const auto related = core::cast<core::Array>(parent->valueForKey(key)))
                for (const core::Id &candidate : related->items())
                    if (candidate->valueForKey(join->name()).get() == object.get())
                        member = core::cast<FBObject>(candidate);
        }
        if (member)
            parent->removeObjectFromBothSidesOfRelationshipWithKey(member, key);
    }
    refreshSortIndexesOfObject(parent);
}

void FBOutlineViewAssociation::removeObjectsFromItem(const core::Ref<core::Array> &objects,
                                                     FBOutlineItem *item)
{
    if (!item)
        return;
    const core::Ref<FBOutlineItem> keep(item);
    removeObjectsFromObject(objects, item->object());
    item->invalidateChildren();
    reloadItem(item);
}

// Data source and delegate.

long FBOutlineViewAssociation::outlineViewNumberOfChildrenOfItem(ui::OutlineView *,
                                                                 const core::Id &item)
{
    const core::Ref<core::Array> children = childrenForItem(itemOrRoot(item));
    return children ? long(children->count()) : 0;
}

// The manager's answer comes first. Otherwise a level description for the entity is enough, so no
// children are loaded for this test and an item without children can still count as expandable.
bool FBOutlineViewAssociation::outlineViewIsItemExpandable(ui::OutlineView *outlineView,
                                                           const core::Id &item)
{
    FBOutlineItem *node = itemOrRoot(item);
    if (!node || !node->object())
        return false;
    if (OutlineCellManagerProtocol *manager = cellManager())
        if (const core::Ref<core::Number> answer =
                manager->outlineViewIsObjectExpandable(outlineView, node->object()))
            return answer->intValue() > 0;
    return progressDicForEntity(node->object()->entity().get()) != nullptr;
}

core::Id FBOutlineViewAssociation::outlineViewChildOfItem(ui::OutlineView *, long index,
                                                          const core::Id &item)
{
    const core::Ref<core::Array> children = childrenForItem(itemOrRoot(item));
    // The filter may give a shorter list than when the outline last counted, so an index beyond
    // the end gives null instead of reading past the array.
    if (!children || index < 0 || index >= children->count())
        return {};
    return children->objectAtIndex(index);
}

core::Id FBOutlineViewAssociation::outlineViewObjectValueForTableColumnByItem(ui::OutlineView *,
                                                                              ui::TableColumn *,
                                                                              const core::Id &item)
{
    const FBOutlineItem *node = itemOrRoot(item);
    const core::Id value = node ? detail::valueWithoutNull(node->objectValue()) : core::Id();
    // A missing value is shown as empty text, so the cell is not handed a null object.
    return value ? value : core::Id(core::str(QString()));
}

void FBOutlineViewAssociation::outlineViewSetObjectValueForTableColumnByItem(ui::OutlineView *,
                                                                             const core::Id &object,
                                                                             ui::TableColumn *,
                                                                             const core::Id &item)
{
    if (FBOutlineItem *node = itemOrRoot(item))
        node->setObjectValue(object);
}

bool FBOutlineViewAssociation::outlineViewShouldEditTableColumnItem(ui::OutlineView *,
                                                                    ui::TableColumn *,
                                                                    const core::Id &item)
{
    const FBOutlineItem *node = itemOrRoot(item);
    return node && node->editable();
}

void FBOutlineViewAssociation::outlineViewWillDisplayCellForTableColumnItem(
    ui::OutlineView *outlineView, ui::Cell *cell, ui::TableColumn *column, const core::Id &item)
{
    const FBOutlineItem *node = itemOrRoot(item);
    if (!node)
        return;
    // Set before the manager is called, so that the manager has the last word on the cell.
    if (cell)
        cell->setEditable(node->editable());
    if (OutlineCellManagerProtocol *manager = cellManager())
        manager->outlineViewWillDisplayCellForTableColumnObject(outlineView, cell, column,
                                                                node->object());
}

// Keeps branches closed from the first drop validation until the drop is accepted or the drag
// leaves, so rows do not open under the pointer.
bool FBOutlineViewAssociation::outlineViewShouldExpandItem(ui::OutlineView *, const core::Id &)
{
    return !_isDragging;
}

// Puts the IDs of the dragged objects, not the objects, on the pasteboard. The types are declared
// before the data is set, since a declaration starts new contents.
bool FBOutlineViewAssociation::outlineViewWriteItemsToPasteboard(
    ui::OutlineView *, const core::Ref<core::Array> &items, ui::Pasteboard *pasteboard)
{
    if (!pasteboard)
        return false;
    std::vector<core::Id> objects;
    if (items)
        for (const core::Id &entry : items->items())
            if (auto item = core::cast<FBOutlineItem>(entry))
                objects.push_back(item->object());
    pasteboard->declareTypesOwner({FBObjectIDPboardType}, nullptr);
    pasteboard->setDataForType(detail::archivedObjectIDs(core::Array::with(std::move(objects))),
                               FBObjectIDPboardType);
    return true;
}

// Turns the pasteboard's IDs into objects of the source group's editing context. Validation and
// acceptance both go through here, so a drop is decoded again when it is accepted.
core::Ref<core::Array> FBOutlineViewAssociation::droppedObjects(ui::DraggingInfo *info) const
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    const core::Ref<keelstone::FBEditingContext> context =
        group && group->dataSource() ? group->dataSource()->editingContext() : nullptr;
    const core::Ref<ui::Pasteboard> pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!context || !pasteboard ||
        pasteboard->availableTypeFromArray({FBObjectIDPboardType}).isEmpty())
        return nullptr;
    const core::Ref<core::Data> data = pasteboard->dataForType(FBObjectIDPboardType);
    if (!data)
        return nullptr;
    core::Ref<core::Array> ids;
    try {
        // Another program may have written it: damaged data refuses the drop.
        ids = core::cast<core::Array>(core::Unarchiver::unarchiveObjectWithData(data->bytes()));
    } catch (const core::Exception &) {
        return nullptr;
    }
    if (!ids || ids->count() == 0)
        return nullptr;
    // One entry that is not an object ID refuses the whole drop rather than just that entry.
    for (const core::Id &id : ids->items())
        if (!core::cast<keelstone::FBObjectID>(id))
            return nullptr;
    // Nil unless every ID names this model's database.
    const core::Ref<core::Array> objects = context->objectsForObjectIDs(ids);
    return objects && objects->count() > 0 ? objects : nullptr;
}

// Starts at the proposed item and climbs until a level accepts the dragged entity, then points the
// outline at that item. It is refused when even the root does not accept it.
unsigned FBOutlineViewAssociation::outlineViewValidateDropProposedItemProposedChildIndex(
    ui::OutlineView *outlineView, ui::DraggingInfo *info, const core::Id &item, long index)
{
    // Set before any test, so a refused proposal also holds back expansion.
    _isDragging = true;
    if (index == -1 || !_rootItem)
        return ui::DragOperationNone;
    const core::Ref<core::Array> objects = droppedObjects(info);
    // The first object alone decides whether the drop is allowed; insertion later skips those of
    // an unsuitable entity.
    const auto first = objects ? core::cast<FBObject>(objects->objectAtIndex(0)) : nullptr;
    if (!first)
        return ui::DragOperationNone;
    const FBEntity *dragged = first->entity().get();
    core::Ref<FBOutlineItem> current(itemOrRoot(item));
    core::Ref<FBOutlineItem> cameFrom;
    while (current) {
        const FBEntity *entity = current->object() ? current->object()->entity().get() : nullptr;
        const core::Ref<core::Dictionary> level = progressDicForEntity(entity);
        const core::Ref<FBRelationship> value =
            level ? valueRelationshipForEntity(entity) : nullptr;
        if (level && levelFlag(level, "targetReceptive") > 0 && value &&
            holds(value->destinationEntity().get(), dragged))
            break;
        // Remembers the branch the climb came from, as it marks the place for the drop in the
        // accepting parent.
        cameFrom = current;
        current = current == _rootItem ? nullptr : parentForItem(current.get());
    }
    if (!current)
        return ui::DragOperationNone;
    if (current.get() != itemOrRoot(item) && outlineView) {
        // If the pointer is inside the third child of an accepting item, the drop moves to index 2
        // of that item, just before this child. An unknown place becomes 0.
        const long at = indexOfChildInItem(cameFrom.get(), current.get());
        outlineView->setDropItemDropChildIndex(
            current == _rootItem ? core::Id() : core::Id(current), at < 0 ? 0 : at);
    }
    return ui::DragOperationMove;
}

bool FBOutlineViewAssociation::outlineViewAcceptDropItemChildIndex(ui::OutlineView *,
                                                                   ui::DraggingInfo *info,
                                                                   const core::Id &item, long index)
{
    // Cleared before the checks, so a drop that fails also allows expansion again.
    _isDragging = false;
    const core::Ref<core::Array> objects = droppedObjects(info);
    FBOutlineItem *target = itemOrRoot(item);
    if (!objects || !target)
        return false;
    // Changing the relationships and reloading can make others release this association, so it is
    // held until the insertion has finished.
    const core::Ref<FBOutlineViewAssociation> keep(this);
    // The shown index is converted before the insertion starts, while the cached children it
    // refers to are still there.
    insertObjectsIntoItemAtIndex(objects, target, storedIndexForShownIndex(target, index));
    return true;
}

} // namespace panelore
