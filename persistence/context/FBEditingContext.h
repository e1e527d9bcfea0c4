#pragma once

#include <persistence/KeelstoneExport.h>

#include <persistence/channel/FBStatement.h>
#include <persistence/channel/FBStatementResult.h>
#include <persistence/fetching/FBFetchSpecification.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Object.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dbclient {
class FBDatabaseConnection;
class FBMetaData;
} // namespace dbclient

namespace keelstone {

class FBDatabaseChannel;
class FBEntity;
class FBGlobalID;
class FBModel;
class FBObject;
class FBObjectID;
class FBQualifier;
class FBRelationship;
class FBSQLExpression;

namespace detail {
class DeletionWalk;
class KeyWindowCache;
class SaveStatements;
} // namespace detail

// The unit of work through which stored objects are read and changed, on a database
// channel of its own made from the model's connection dictionary. It holds one object per
// stored row (the registry, keyed by global ID), fetches objects into it, records inserts,
// changes and deletions, and writes them back in one transaction.
//
// Transactions. A fetch opens a server transaction and schedules its rollback for the end
// of the current run-loop pass. An insert, a change, a deletion or a row-privilege change
// marks the context edited: the transaction then stays open until saveChanges, commit,
// rollback or refetch. Deletions and row-privilege changes are sent at once; inserts and
// changes wait for the save. A statement the server refuses rolls the whole transaction
// back: the context forgets its unsaved work, invalidates the objects it holds, posts
// "FBInvalidatedAllObjectsInStoreNotification" and raises "SQLException" with the server's
// messages.
//
// Ownership. Objects hold their context and the registry holds its objects; shutdown breaks
// that cycle and must come before the last release. A scheduled rollback holds the context
// until it has run; shutdown cancels it.
//
// Posts, with the context as object: "ModelryChangedInStoreNotification" after an insert,
// every recorded change, an outermost deletion, an upgrade mark and a row-privilege change;
// "FBEditingContextDidSaveChangesNotification" after a save committed;
// "FBInvalidatedAllObjectsInStoreNotification" after refetch and after a rollback that took
// this context's work with it.
class KEELSTONE_EXPORT FBEditingContext : public core::Object
{
    CORE_OBJECT(FBEditingContext)
public:
    ~FBEditingContext() override;

    // A new context on its own channel; nil without model or when no channel can be made.
    static core::Ref<FBEditingContext>
    createEditingContextForModel(const core::Ref<FBModel> &model);
    static core::Ref<FBEditingContext> initWithModel(const core::Ref<FBModel> &model);
    // Kept for callers of the class operations, and no-ops: there is no shared context
    // (nil), and the margin follows the model's host (fetchMargin).
    static core::Ref<FBEditingContext> context() { return {}; }
    static void setFetchMargin(std::uint32_t) {}
    // Detaches every held object and editor, stops listening to the channel and lets go of
    // everything but the model. The context answers no more questions about objects.
    void shutdown();

    [[nodiscard]] const core::Ref<FBModel> &model() const { return _model; }
    // nil for a context made without a database.
    [[nodiscard]] const core::Ref<FBDatabaseChannel> &databaseChannel() const
    {
        return _connection;
    }
    [[nodiscard]] core::Ref<dbclient::FBDatabaseConnection> fbdc() const;
    [[nodiscard]] const core::Ref<dbclient::FBMetaData> &latestMetaData() const
    {
        return _latestMetaData;
    }
    // Half the width of a key window: 75 for a host name without a dot, 50 otherwise.
    [[nodiscard]] std::uint32_t fetchMargin() const { return _fetchMargin; }
    // The database's identity text, which the object-model converter's databaseIdent finds
    // on its first call and keeps here; a null text until then.
    [[nodiscard]] const QString &databaseIdentField() const { return _databaseIdent; }
    void setDatabaseIdentField(const QString &ident) { _databaseIdent = ident; }

    // Sends a statement through the channel and keeps its answer as latestMetaData. A
    // refusal raises "SQLException" with the messages the server gave for it; by then the
    // transaction is rolled back and the context has forgotten its unsaved work. Without a
    // database nothing is sent.
    void executeDirectSQL(const QString &sql);

    // Look-ups: nil when nothing is found.
    // The registered object, else the inserted one, else a fetch by the ID's keys.
    [[nodiscard]] core::Ref<FBObject> objectForGlobalID(const core::Ref<FBGlobalID> &globalID);
    // nil unless the ID's host and database are the model's; then by the ID's numbers.
    [[nodiscard]] core::Ref<FBObject> objectForObjectID(const core::Ref<FBObjectID> &objectID);
    // In the IDs' order; nil as soon as one ID finds nothing.
    [[nodiscard]] core::Ref<core::Array> objectsForGlobalIDs(const core::Ref<core::Array> &ids);
    [[nodiscard]] core::Ref<core::Array> objectsForObjectIDs(const core::Ref<core::Array> &ids);
    // By the one key of the entity: registered, else (when asked) inserted, else fetched
    // through the key window.
    [[nodiscard]] core::Ref<FBObject> objectWithPrimaryKeyEntityNameIncludeInsertedObjects(
        const core::Id &key, const QString &entityName, bool includeInsertedObjects);
    [[nodiscard]] core::Ref<FBObject> objectWithPrimaryKeyEntityName(const core::Id &key,
                                                                     const QString &entityName);
    [[nodiscard]] const core::Ref<core::MutableDictionary> &registeredObjects() const
    {
        return _objectDic;
    }
    // Enters a loaded object as a fetch does: awakeFromFetchInEditingContext, then the
    // registry holds it under its global ID.
    void recordObject(const core::Ref<FBObject> &object);

    // Registry upkeep. Drops every registered object that nothing but the registry holds;
    // with invalidate, the kept ones read their values again on next use. Objects with
    // unsaved work (changes, deletion, an upgrade or join rows to write) are neither dropped
    // nor invalidated. Inserted objects are not touched.
    void collectGarbageAndInvalidate(bool invalidate);
    void unloadObject(FBObject &object);
    void unloadObjects(const core::Ref<core::Array> &objects);

    // Editors (display groups), held; told through FBEditingContextEditor.
    void addEditor(const core::Id &editor);
    void removeEditor(const core::Id &editor);
    [[nodiscard]] const core::Ref<core::MutableArray> &editors() const { return _editors; }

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
    [[nodiscard]] bool isInsertedObjects(const core::Ref<core::Array> &objects);
    [[nodiscard]] bool isContextEdited() const { return _suppressAutoRollbackAtEndOfEventLoop; }
    // Logs the inserted objects, the changed properties and the deleted objects.
    void printChanges() const;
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

    // Fetching. A nil query answers no objects; a union answers each object of its members
    // once; a detail key answers each distinct value under it once. A look-up by primary
    // key of a context that is not edited fetches a window of neighbouring keys and answers
    // later look-ups inside it from the registry. Raises "SQLException" when the server
    // refuses the SELECT or the transaction mode.
    [[nodiscard]] virtual core::Ref<core::Array>
    objectsWithFetchSpecification(const core::Ref<FBFetchSpecification> &fetchSpecification);
    // The key windows: "entityName", "key", "range" (a range value) and "globalIDs" per
    // window. Survive commits and rollbacks; forgotten here and by refetch.
    void removeFetchedObjectsEntries();
    [[nodiscard]] const core::Ref<core::MutableArray> &fetchedObjectsEntries() const;
    // Reads the object's row again (without scheduling a rollback).
    virtual void validateAttributesOfObject(FBObject &object);

    // Changes reported by stored objects.
    // YES when the object is (now) one of this context's; NO with Keelstone's message 3
    // when inserting is not enabled, and NO when the database gave no key for it. An object
    // of another context raises "*".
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
    // Change the row's privileges, owner or group at once, one statement per inheritance
    // level; the row's "extra" destination is read again.
    virtual void setPrivilegesForObject(std::uint32_t privileges, FBObject &object);
    virtual void setOwnerForObject(const QString &owner, FBObject &object);
    virtual void setGroupForObject(const QString &group, FBObject &object);

    // Deletion. The message that refuses deleting the object (checked over the whole
    // cascade), or a null text.
    [[nodiscard]] QString messageForDeletingObject(const core::Ref<FBObject> &object);
    [[nodiscard]] bool shouldDeleteObject(FBObject &object);
    [[nodiscard]] bool shouldDeleteObjects(const core::Ref<core::Array> &objects);
    // Applies the delete rules and sends the DELETEs at once, in the open transaction. A
    // refused deletion shows its message through the error manager and answers NO. A
    // deletion that fails part way sends none of its DELETEs.
    bool deleteObject(const core::Ref<FBObject> &object);
    // The list of relationships a deletion walks: the walk never goes back along an inverse
    // of one on the list.
    void addDeleteRelationship(const core::Ref<FBRelationship> &relationship);
    void removeDeleteRelationship(const core::Ref<FBRelationship> &relationship);
    // A relationship on the walk list for the scope's life, however it ends.
    class DeleteRelationshipScope
    {
    public:
        DeleteRelationshipScope(FBEditingContext &context, core::Ref<FBRelationship> relationship);
        ~DeleteRelationshipScope();
        DeleteRelationshipScope(const DeleteRelationshipScope &) = delete;
        DeleteRelationshipScope &operator=(const DeleteRelationshipScope &) = delete;

    private:
        FBEditingContext &_context;
        core::Ref<FBRelationship> _relationship;
    };
    // The depth of deletions in progress (cascades nest).
    void setDeleting(bool deleting);
    [[nodiscard]] bool isDeleting() const;

    // Saving. Validates every inserted and changed object (raising the first refusal before
    // anything is sent), writes inserts, upgrades, join rows and updates, commits and posts
    // "FBEditingContextDidSaveChangesNotification". Raises "SQLException" when the server
    // refuses a statement; the unsaved work is gone then.
    void saveChanges();
    // Sets the server's key counter of the entity's root table.
    void fixPrimaryKeyCounterForEntity(const core::Ref<FBEntity> &entity);
    // Kept for their callers, and no-ops: an object draws its key from the root table's
    // counter when it is inserted, so there is no counter to fix and no temporary ID for
    // a saved object to replace.
    void fixPrimaryKeyCounters() {}
    void replaceTemporaryGlobalIDWithGlobalID(const core::Ref<FBGlobalID> &,
                                              const core::Ref<FBGlobalID> &)
    {
    }
    void commit();
    void rollback();
    // Throws away the transaction and everything known of the database.
    void refetch();

protected:
    // A context without a database, for unit tests that stand in for the fetches: it sends
    // nothing, draws no keys and fetches no rows.
    explicit FBEditingContext(const core::Ref<FBModel> &model = {});

    // A new key from the counter of the entity's root table: nil when the database gave
    // none, no answer at all when there is no database to ask.
    virtual std::optional<core::Id> drawPrimaryKeyForEntity(const core::Ref<FBEntity> &entity);

    void notifyObserversAboutChanges();
    void notifyObserversAboutSave();
    void notifyObserversAboutInvalidation();

private:
    friend class detail::DeletionWalk;
    friend class detail::SaveStatements;

    // The objects of one fetch by row: "<root entity>_<key>[_<key>]" -> object.
    using RowTable = QHash<QString, core::Ref<FBObject>>;
    // The SELECTs of the entity and its sub-entities (deepest first); appends the objects
    // the query admits.
    void fetchRowsForEntityFetchSpecificationResultRowDic(
        const core::Ref<FBEntity> &entity,
        const core::Ref<FBFetchSpecification> &fetchSpecification, core::MutableArray &result,
        RowTable &rowDic);
    // The implicit transaction of fetches: its rollback at the end of the run-loop pass,
    // which an edited context does not send.
    void initiateAutoRollback();
    void autoRollback();
    void suppressAutoRollbackAtEndOfEventLoop() { _suppressAutoRollbackAtEndOfEventLoop = true; }
    // Draws a key from the root table's counter when the object has none; NO when the
    // database gave none.
    bool generatePrimaryKeyForObject(FBObject &object);
    // The channel's transaction ended.
    void transactionDidCommit();
    void transactionDidRollback();
    // Every registered object reads its row again before its next change.
    void transactionDidEnd();

    void observeChannel();
    void stopObservingChannel();
    // Sends the statement `make` gives for each inheritance level, then tells the row's
    // "extra" destination to read itself again.
    void changeRowRoles(FBObject &object,
                        const std::function<core::Ref<FBSQLExpression>(
                            const core::Ref<FBQualifier> &, const core::Ref<FBEntity> &)> &make);
    // Runs the statement through the channel and keeps its answer as latestMetaData; a
    // refusal raises "SQLException" with the refusal's messages.
    FBStatementResult send(const FBStatement &statement);
    void sendAll(const std::vector<core::Ref<FBSQLExpression>> &statements);
    // Sends the UPDATE or DELETE statements of one registered object's rows. One that
    // changes no row (another user changed the row's key or deleted it) is refused as the
    // server's refusals are: rolled back, and "SQLException" "The row of <entity> was
    // changed or deleted by another user."
    void sendRowStatements(const std::vector<core::Ref<FBSQLExpression>> &statements,
                           const FBObject &object);
    template <class ID> core::Ref<core::Array> objectsForIDs(const core::Ref<core::Array> &ids);
    void markRemoved(const core::Id &globalID);
    void compactRegistry();
    [[nodiscard]] bool holdsUnsavedWork(const core::Id &globalID, FBObject &object) const;
    [[nodiscard]] bool isDeletedOrPending(FBObject &object) const;

    core::Ref<core::MutableDictionary> _objectDic = core::MutableDictionary::with();
    core::Ref<core::MutableDictionary> _insertedObjects = core::MutableDictionary::with();
    core::Ref<core::MutableDictionary> _updatedObjects = core::MutableDictionary::with();
    core::Ref<core::MutableDictionary> _upgradedObjects = core::MutableDictionary::with();
    core::Ref<core::MutableArray> _deletedObjects = core::MutableArray::with();
    core::Ref<core::MutableDictionary> _flattenedModifications = core::MutableDictionary::with();
    core::Ref<FBDatabaseChannel> _connection;
    core::Ref<FBModel> _model;
    core::Ref<dbclient::FBMetaData> _latestMetaData;
    QString _databaseIdent;
    bool _suppressAutoRollbackAtEndOfEventLoop = false;
    bool _autoRollbackInitiated = false;
    std::uint32_t _accesslevel = 2;
    core::Ref<core::MutableArray> _editors = core::MutableArray::with();
    std::uint32_t _fetchMargin = 75;
    std::unique_ptr<detail::KeyWindowCache> _keyWindows;
    std::unique_ptr<detail::DeletionWalk> _deletion;
};

} // namespace keelstone
