#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Object.h>

#include <QString>

#include <cstdint>
#include <vector>

namespace keelstone {

class FBEntity;
class FBFetchSpecification;
class FBGlobalID;
class FBModel;
class FBObject;
class FBObjectID;
class FBRelationship;

// The unit of work through which stored objects are read and changed: one object per
// identity (a registry keyed by global ID) and the records of inserts, changes and
// deletions that stored objects report through their change protocol.
//
// This is the in-memory core of the context. It has no database channel yet: it sends no
// statement, so fetches answer no objects, a re-read delivers no values, primary keys are
// not drawn from the server (a new object without key keeps a temporary global ID), and
// deletions and row privileges are only recorded; the delete rules of relationships are not
// walked yet. Objects enter the registry through recordObject, as a fetch would enter them.
//
// Posts "ModelryChangedInStoreNotification" (object: the context) after an insert, every
// recorded change, an outermost deletion, an upgrade mark and a row-privilege change.
class KEELSTONE_EXPORT FBEditingContext : public core::Object
{
    CORE_OBJECT(FBEditingContext)
public:
    explicit FBEditingContext(const core::Ref<FBModel> &model = {});
    ~FBEditingContext() override;

    // A new context for the model; nil without model.
    static core::Ref<FBEditingContext>
    createEditingContextForModel(const core::Ref<FBModel> &model);

    [[nodiscard]] const core::Ref<FBModel> &model() const { return _model; }
    // The database's identity text, which the object-model converter's databaseIdent finds
    // on its first call and keeps here; a null text until then.
    [[nodiscard]] const QString &databaseIdentField() const { return _databaseIdent; }
    void setDatabaseIdentField(const QString &ident) { _databaseIdent = ident; }
    // Detaches every held object (releaseEditingContext) and empties the context.
    void shutdown();

    // Registry.
    // Enters a loaded object as a fetch does: awakeFromFetchInEditingContext, then the
    // registry holds it under its global ID.
    void recordObject(const core::Ref<FBObject> &object);
    // The registered object, else the inserted one, else a fetch by the ID's key; nil when
    // none (or more than one) is found.
    [[nodiscard]] core::Ref<FBObject> objectForGlobalID(const core::Ref<FBGlobalID> &globalID);
    // nil unless the ID's host and database are the model's; then by the ID's numbers.
    [[nodiscard]] core::Ref<FBObject> objectForObjectID(const core::Ref<FBObjectID> &objectID);
    [[nodiscard]] const core::Ref<core::MutableDictionary> &registeredObjects() const
    {
        return _objectDic;
    }

    // Fetching. Without a database nothing is found: every fetch answers an empty array
    // and a re-read delivers no values (the object stays waiting for them).
    [[nodiscard]] virtual core::Ref<core::Array>
    objectsWithFetchSpecification(const core::Ref<FBFetchSpecification> &fetchSpecification);
    virtual void validateAttributesOfObject(FBObject &object);

    // Access level: 0 read only, 1 insert and update, 2 also delete (the start).
    void setAccesslevel(std::uint32_t level) { _accesslevel = level; }
    [[nodiscard]] std::uint32_t accesslevel() const { return _accesslevel; }
    [[nodiscard]] bool isReadOnly() const { return _accesslevel == 0; }
    [[nodiscard]] bool isInsertEnabled() const { return _accesslevel != 0; }
    [[nodiscard]] bool isUpdateEnabled() const { return _accesslevel != 0; }
    [[nodiscard]] bool isDeleteEnabled() const { return _accesslevel == 2; }

    // Status.
    [[nodiscard]] bool hasInsertedObjects() const { return !_insertedObjects->isEmpty(); }
    [[nodiscard]] bool hasUpdatedObjects() const { return !_updatedObjects->isEmpty(); }
    [[nodiscard]] bool hasDeletedObjects() const { return !_deletedObjects->isEmpty(); }
    [[nodiscard]] bool hasChanges() const;
    [[nodiscard]] bool isInsertedObject(FBObject &object);
    [[nodiscard]] bool isContextEdited() const { return _suppressAutoRollbackAtEndOfEventLoop; }
    void suppressAutoRollbackAtEndOfEventLoop() { _suppressAutoRollbackAtEndOfEventLoop = true; }
    // The records: global ID -> object; global ID -> set of changed property names (empty:
    // changed as a whole); deleted objects; owner's global ID -> relationship name ->
    // {"add", "remove"} sets of objects; global ID -> entity name.
    [[nodiscard]] const core::Ref<core::MutableDictionary> &insertedObjects() const
    {
        return _insertedObjects;
    }
    [[nodiscard]] const core::Ref<core::MutableDictionary> &updatedObjects() const
    {
        return _updatedObjects;
    }
    [[nodiscard]] const core::Ref<core::MutableArray> &deletedObjects() const
    {
        return _deletedObjects;
    }
    [[nodiscard]] const core::Ref<core::MutableDictionary> &flattenedModifications() const
    {
        return _flattenedModifications;
    }
    [[nodiscard]] const core::Ref<core::MutableDictionary> &upgradedObjects() const
    {
        return _upgradedObjects;
    }

    // Changes reported by stored objects.
    // YES when the object is (now) one of this context's; NO with Keelstone's message 3
    // when inserting is not enabled. An object of another context raises "*".
    bool insertObject(const core::Ref<FBObject> &object);
    void objectWillChangeProperty(FBObject &object, const QString &property);
    // Records the change (only flattened relationships of an inserted object); a null
    // property marks the object changed as a whole.
    void objectDidChangeProperty(FBObject &object, const QString &property);
    void addObjectToFlattenedRelationshipWithKeyTarget(const core::Ref<FBObject> &object,
                                                       const QString &key, FBObject &owner);
    void removeObjectFromFlattenedRelationshipWithKeyTarget(const core::Ref<FBObject> &object,
                                                            const QString &key, FBObject &owner);
    // Marks the object for the rows of a direct sub-entity of its entity.
    void upgradeObjectToEntity(FBObject &object, const core::Ref<FBEntity> &entity);
    // Recorded only: the context marks itself edited and the row's "extra" destination is
    // read again.
    virtual void setPrivilegesForObject(std::uint32_t privileges, FBObject &object);
    virtual void setOwnerForObject(const QString &owner, FBObject &object);
    virtual void setGroupForObject(const QString &group, FBObject &object);

    // Deletion. The message that refuses deleting the object, or a null text.
    [[nodiscard]] QString messageForDeletingObject(const core::Ref<FBObject> &object);
    [[nodiscard]] bool shouldDeleteObject(FBObject &object);
    // Refused deletions show their message through the error manager and answer NO. An
    // inserted object is only forgotten; any other is recorded as deleted.
    bool deleteObject(const core::Ref<FBObject> &object);
    void addDeleteRelationship(const core::Ref<FBRelationship> &relationship);
    void removeDeleteRelationship(const core::Ref<FBRelationship> &relationship);
    void setDeleting(bool deleting) { _deleteCounter += deleting ? 1 : -1; }
    [[nodiscard]] bool isDeleting() const { return _deleteCounter > 0; }

protected:
    void notifyObserversAboutChanges();
    void rowRolesChanged(FBObject &object);

private:
    core::Ref<core::MutableDictionary> _objectDic = core::MutableDictionary::with();
    core::Ref<core::MutableDictionary> _insertedObjects = core::MutableDictionary::with();
    core::Ref<core::MutableDictionary> _updatedObjects = core::MutableDictionary::with();
    core::Ref<core::MutableDictionary> _upgradedObjects = core::MutableDictionary::with();
    core::Ref<core::MutableArray> _deletedObjects = core::MutableArray::with();
    core::Ref<core::MutableDictionary> _flattenedModifications = core::MutableDictionary::with();
    core::Ref<FBModel> _model;
    QString _databaseIdent;
    bool _suppressAutoRollbackAtEndOfEventLoop = false;
    std::int32_t _deleteCounter = 0;
    std::uint32_t _accesslevel = 2;
    std::vector<core::Ref<FBRelationship>> _deleteRelationships;
};

} // namespace keelstone
