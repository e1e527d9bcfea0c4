/*
 * Records what has changed in an editing context and answers whether objects may be deleted.
 * Inserts, property changes, join-row edits and entity upgrades go into separate collections keyed
 * by global ID, so an object needs its key before it can be noted in them. Inserts, property
 * changes and upgrades end by notifying observers; flattened relationship edits do not.
 * Privileges, owner and group work differently: their SQL is sent at once if there is a
 * connection. The deletion itself is handed on to _deletion.
 */
#include "FBEditingContext.h"

#include "FBEditingContextEditor.h"
#include "DeletionWalk_p.h"
#include <persistence/objects/FBGlobalID.h>

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>
#include <persistence/objects/QualifierGeneration.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace keelstone {

namespace {

const QString project = QStringLiteral("Keelstone");

} // namespace

// Inserts and changes ---------------------------------------------------------------------------

bool FBEditingContext::insertObject(const core::Ref<FBObject> &object)
{
    if (!object)
        return false;
    const core::Ref<FBEditingContext> &owner = object->editingContext();
    // Repeating the insert in the same context succeeds without a new key or a second awakening;
    // an object held by another context raises instead of being moved.
    if (owner.get() == this)
        return true;
    if (owner)
        core::Exception::raise(
            QStringLiteral("*"),
            core::format(QStringLiteral("%@ already inserted in %@"), object, owner));
    if (!isInsertEnabled()) {
        FBErrorManager::errorCodeProject(3, project);
        return false;
    }
    // Without a key the object could be neither written nor found again.
    if (!generatePrimaryKeyForObject(*object))
        return false;
    // The global ID is the dictionary key, so this has to follow key generation; a refusal above
    // leaves the object unregistered.
    _insertedObjects->setObjectForKey(object, core::Id(object->globalID()));
    object->setValid();
    suppressAutoRollbackAtEndOfEventLoop();
    // Awakening comes once the object is registered and valid, so code run from it already finds
    // the object among the inserted ones.
    object->awakeFromInsertionInEditingContext(core::Ref<FBEditingContext>(this));
    notifyObserversAboutChanges();
    return true;
}

void FBEditingContext::objectWillChangeProperty(FBObject &, const QString &)
{
    suppressAutoRollbackAtEndOfEventLoop();
}

// Collects the names of changed properties in one set per object. For an inserted object a plain
// attribute adds nothing and a flattened relationship adds its name; for other objects a name is
// held once, however often it changes.
void FBEditingContext::objectDidChangeProperty(FBObject &object, const QString &property)
{
    const core::Id globalID(object.globalID());
    bool record = true;
    if (_insertedObjects->objectForKey(globalID)) {
        // The INSERT carries every value; only join rows need remembering.
        const core::Ref<FBRelationship> r =
            property.isNull() ? nullptr : object.entity()->findRelationshipNamed(property);
        record = r && r->isFlattened();
    }
    if (record) {
        auto changed = core::cast<core::MutableSet>(_updatedObjects->objectForKey(globalID));
        // A null property name still creates the set for an object that is not inserted. The set's
        // presence alone marks the object as updated, and a fetch then keeps its current values.
        if (!changed) {
            changed = core::make<core::MutableSet>();
            _updatedObjects->setObjectForKey(changed, globalID);
        }
        if (!property.isNull())
            changed->addObject(core::str(property));
    }
    if (property.isNull())
        suppressAutoRollbackAtEndOfEventLoop();
    notifyObserversAboutChanges();
}

namespace {

// Walks three levels: the owner's global ID, the relationship key, then "add" or "remove". With
// make true, missing levels are created on the way; with make false, the first missing one ends
// the walk with null, so a mere lookup leaves no empty entries behind.
core::Ref<core::MutableSet> flattenedSet(const core::Ref<core::MutableDictionary> &modifications,
                                         FBObject &owner, const QString &key, const QString &which,
                                         bool make)
{
    const core::Id ownerID(owner.globalID());
    auto byName = core::cast<core::MutableDictionary>(modifications->objectForKey(ownerID));
    if (!byName) {
        if (!make)
            return {};
        byName = core::MutableDictionary::with();
        modifications->setObjectForKey(byName, ownerID);
    }
    auto sets = core::cast<core::MutableDictionary>(byName->objectForKey(key));
    if (!sets) {
        if (!make)
            return {};
        sets = core::MutableDictionary::with();
        byName->setObjectForKey(sets, key);
    }
    auto set = core::cast<core::MutableSet>(sets->objectForKey(which));
    if (!set && make) {
        set = core::make<core::MutableSet>();
        sets->setObjectForKey(set, which);
    }
    return set;
}

} // namespace

void FBEditingContext::addObjectToFlattenedRelationshipWithKeyTarget(
    const core::Ref<FBObject> &object, const QString &key, FBObject &owner)
{
    // The last call wins: removing X and then adding it leaves X in "add" only. Both methods keep
    // to this, so they do not leave an object in both sets for one owner and key.
    flattenedSet(_flattenedModifications, owner, key, QStringLiteral("add"), true)
        ->addObject(object);
    if (auto removed =
            flattenedSet(_flattenedModifications, owner, key, QStringLiteral("remove"), false))
        removed->removeObject(object);
}

void FBEditingContext::removeObjectFromFlattenedRelationshipWithKeyTarget(
    const core::Ref<FBObject> &object, const QString &key, FBObject &owner)
{
    flattenedSet(_flattenedModifications, owner, key, QStringLiteral("remove"), true)
        ->addObject(object);
    if (auto added =
            flattenedSet(_flattenedModifications, owner, key, QStringLiteral("add"), false))
        added->removeObject(object);
}

void FBEditingContext::upgradeObjectToEntity(FBObject &object, const core::Ref<FBEntity> &entity)
{
    const core::Id globalID(object.globalID());
    // Only the first upgrade of an object counts, and only to a direct child of its present
    // entity: with A above B above C, an object of A can go to B but not straight to C. The null
    // test comes first because parentEntity is read through the pointer.
    if (!entity || _upgradedObjects->objectForKey(globalID) ||
        object.entity().get() != entity->parentEntity())
        return;
    _upgradedObjects->setObjectForKey(core::str(entity->name()), globalID);
    notifyObserversAboutChanges();
}

// Row privileges, owner and group ---------------------------------------------------------------

void FBEditingContext::changeRowRoles(
    FBObject &object,
    const std::function<core::Ref<FBSQLExpression>(const core::Ref<FBQualifier> &,
                                                   const core::Ref<FBEntity> &)> &make)
{
    if (_connection) {
        // One statement per level, the object's own first, under the object's key.
        const core::Ref<FBQualifier> qualifier = qualifierForObject(*object.entity(), object);
        // An entity with a parent and a grandparent gets three statements, all with the one
        // qualifier built from the object's own entity.
        for (FBEntity *level = object.entity().get(); level; level = level->parentEntity())
            send(FBStatement::sql(make(qualifier, core::Ref<FBEntity>(level))->statement()));
    }
    suppressAutoRollbackAtEndOfEventLoop();
    // An invalidated object without unsaved changes takes the row's values at its next fetch, so
    // what it held before the change does not linger.
    if (auto extra = core::cast<FBObject>(object.valueForKey(QStringLiteral("extra"))))
        extra->invalidate();
    notifyObserversAboutChanges();
}

void FBEditingContext::setPrivilegesForObject(std::uint32_t privileges, FBObject &object)
{
    changeRowRoles(object, [&](const auto &qualifier, const auto &level) {
        return FBSQLExpression::privilegesStatementWithQualifierEntityMask(qualifier, level,
                                                                           privileges);
    });
}

void FBEditingContext::setOwnerForObject(const QString &owner, FBObject &object)
{
    changeRowRoles(object, [&](const auto &qualifier, const auto &level) {
        return FBSQLExpression::setOwnerStatementWithQualifierEntityOwner(qualifier, level, owner);
    });
}

void FBEditingContext::setGroupForObject(const QString &group, FBObject &object)
{
    changeRowRoles(object, [&](const auto &qualifier, const auto &level) {
        return FBSQLExpression::setGroupStatementWithQualifierEntityGroup(qualifier, level, group);
    });
}

// Deletion ------------------------------------------------------------------------------------

bool FBEditingContext::shouldDeleteObject(FBObject &object)
{
    // With deletion disabled, an inserted object may still go if it agrees itself.
    if (!isDeleteEnabled() && !isInsertedObject(object))
        return false;
    return object.shouldDelete();
}

bool FBEditingContext::shouldDeleteObjects(const core::Ref<core::Array> &objects)
{
    if (!isDeleteEnabled() && !isInsertedObjects(objects))
        return false;
    // A null list passes like an empty one, for which all_of is true.
    if (!objects)
        return true;
    // Stops at the first refusal, so later objects are not asked; an item that is not an FBObject
    // counts as a refusal.
    return std::all_of(objects->items().begin(), objects->items().end(), [](const core::Id &o) {
        auto *object = dynamic_cast<FBObject *>(o.get());
        return object && object->shouldDelete();
    });
}

bool FBEditingContext::isDeletedOrPending(FBObject &object) const
{
    // Compares by identity, so an equal but separate object does not match; a negative index means
    // not found.
    return _deletedObjects->indexOfObjectIdenticalTo(core::Id(&object)) >= 0 ||
           _deletion->isPending(object);
}

QString FBEditingContext::messageForDeletingObject(const core::Ref<FBObject> &object)
{
    return _deletion->messageForDeletingObject(object);
}

bool FBEditingContext::deleteObject(const core::Ref<FBObject> &object)
{
    return _deletion->deleteObject(object);
}

void FBEditingContext::addDeleteRelationship(const core::Ref<FBRelationship> &relationship)
{
    _deletion->addDeleteRelationship(relationship);
}

void FBEditingContext::removeDeleteRelationship(const core::Ref<FBRelationship> &relationship)
{
    _deletion->removeDeleteRelationship(relationship);
}

void FBEditingContext::setDeleting(bool deleting)
{
    _deletion->setDeleting(deleting);
}

bool FBEditingContext::isDeleting() const
{
    return _deletion->isDeleting();
}

FBEditingContext::DeleteRelationshipScope::DeleteRelationshipScope(
    FBEditingContext &context, core::Ref<FBRelationship> relationship)
    : _context(context), _relationship(std::move(relationship))
{
    // Uses the member, as the parameter has already been moved from. The context must outlive this
    // scope, because the destructor calls it again, also when an exception ends the scope.
    _context.addDeleteRelationship(_relationship);
}

FBEditingContext::DeleteRelationshipScope::~DeleteRelationshipScope()
{
    _context.removeDeleteRelationship(_relationship);
}

} // namespace keelstone
