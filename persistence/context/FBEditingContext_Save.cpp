/*
 * Writes the context's recorded changes to the database and brings its records up to date once a
 * transaction has ended. A save validates the touched objects, checks the join paths, then sends
 * inserts, entity upgrades and updates in that order before it commits. SaveStatements builds the
 * statements, while the code here decides which objects they are built for and when they go out.
 * The records of inserted, updated, upgraded and deleted objects link the two halves: a save reads
 * from them, and transactionDidCommit or transactionDidRollback empties them.
 */
#include "FBEditingContext.h"

#include "DeletionWalk_p.h"
#include <persistence/objects/FBGlobalID.h>
#include "SaveStatements_p.h"

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/QualifierGeneration.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBNull.h>

#include <algorithm>
#include <utility>

namespace keelstone {

// Saving ---------------------------------------------------------------------------------------

void FBEditingContext::saveChanges()
{
    // Validation works through a list of its own, so a validateForSave that alters the records
    // does not disturb the loop, but an object newly recorded by it is not validated in this pass.
    // An object both inserted and updated is listed once.
    std::vector<core::Ref<FBObject>> toValidate;
    const auto add = [&](const core::Ref<FBObject> &object) {
        if (object && !isDeletedOrPending(*object) &&
            std::find(toValidate.begin(), toValidate.end(), object) == toValidate.end())
            toValidate.push_back(object);
    };
    for (const auto &e : _insertedObjects->entries())
        add(core::cast<FBObject>(e.value));
    for (const auto &e : _updatedObjects->entries()) {
        auto object = core::cast<FBObject>(_objectDic->objectForKey(e.key));
        add(object ? object : core::cast<FBObject>(_insertedObjects->objectForKey(e.key)));
    }
    // The first refusal raises here, before the save has sent any of its statements.
    for (const core::Ref<FBObject> &object : toValidate)
        if (const core::Ref<core::Exception> refusal = object->validateForSave())
            refusal->raise();
    const detail::SaveStatements statements(*this);
    // Has to come ahead of the inserts: the same exception out of the update loop would arrive
    // when rows have already been sent.
    statements.checkFlattenedChanges();

    // Copies throughout: a refused statement empties the records while it is sent.
    for (const auto &e : std::vector(_insertedObjects->entries()))
        sendAll(statements.insertStatementsForObject(static_cast<FBObject &>(*e.value)));
    // Upgrades follow the inserts, so an object that is both new and upgraded has its base rows
    // sent before the row of the sub-entity.
    for (const auto &e : std::vector(_upgradedObjects->entries()))
        if (core::Ref<FBObject> object = objectForGlobalID(core::cast<FBGlobalID>(e.key)))
            sendAll(
                statements.upgradeStatementsForObjectToEntityNamed(*object, core::textOf(e.value)));
    for (const auto &e : std::vector(_updatedObjects->entries())) {
        // An object inserted in this transaction may so far stand only in _insertedObjects,
        // because transactionDidCommit is what moves it to the registry.
        auto object = core::cast<FBObject>(_objectDic->objectForKey(e.key));
        if (!object)
            object = core::cast<FBObject>(_insertedObjects->objectForKey(e.key));
        if (!object || isDeletedOrPending(*object))
            continue;
        // The record holds names only. The values are read from the object now, so the update
        // writes its present state, not the state at the time of the change.
        QStringList keys;
        for (const auto &name : *core::cast<core::Set>(e.value))
            keys << core::textOf(name.key);
        const auto update = statements.updateStatementsForChangesKeysObject(
            object->keyValueDicForKeys(keys), keys, *object);
        sendAll(update.joinRows);
        sendRowStatements(update.rowUpdates, *object);
    }
    commit();
    notifyObserversAboutSave();
}

// False means that a connected database gave no usable key. An object that already has a key is
// left alone, so a repeated call does not draw a second one.
bool FBEditingContext::generatePrimaryKeyForObject(FBObject &object)
{
    if (object.primaryKey())
        return true;
    const std::optional<core::Id> key = drawPrimaryKeyForEntity(object.entity());
    // Without a database the object keeps a temporary ID.
    if (!key)
        return true;
    if (!*key)
        return false;
    object.setPrimaryKey(*key);
    return true;
}

// Two kinds of failure are kept apart: nullopt says there is no connection, an empty ID says the
// query gave no value other than null.
std::optional<core::Id> FBEditingContext::drawPrimaryKeyForEntity(const core::Ref<FBEntity> &entity)
{
    if (!_connection)
        return std::nullopt;
    FBStatementResult result =
        send(FBStatement::sql(FBSQLExpression::selectStatementForPrimaryKey(entity)->statement()));
    core::Id key;
    // The loop has no early exit, so the result is read to its end even after a key is found. If
    // the first batch starts with a row holding 42, the key is 42 and later batches are read and
    // ignored.
    while (const core::Ref<core::Array> rows = result.rows().nextBatch(1000)) {
        if (key || rows->isEmpty())
            continue;
        auto row = core::cast<core::Array>(rows->firstObject());
        const core::Id value = row && !row->isEmpty() ? row->firstObject() : core::Id();
        if (value && !dbclient::FBNull::isNull(value.get()))
            key = value;
    }
    return key;
}

void FBEditingContext::fixPrimaryKeyCounterForEntity(const core::Ref<FBEntity> &entity)
{
    if (_connection)
        send(FBStatement::sql(
            FBSQLExpression::fixStatementForPrimaryKeyCounter(entity)->statement()));
}

void FBEditingContext::commit()
{
    if (_connection)
        send(FBStatement::commit());
}

void FBEditingContext::rollback()
{
    if (_connection)
        send(FBStatement::rollback());
}

// The rollback comes first, so that the transaction is over before the fetched entries are dropped
// and the objects invalidated. Observers are told last, when the context is already in its new
// state.
void FBEditingContext::refetch()
{
    rollback();
    removeFetchedObjectsEntries();
    collectGarbageAndInvalidate(true);
    notifyObserversAboutInvalidation();
}

// The ends of a transaction --------------------------------------------------------------------

void FBEditingContext::transactionDidCommit()
{
    // Keeps the context alive to the end of the method, even if releasing objects below drops the
    // last other reference to it.
    const core::Ref<FBEditingContext> self(this);
    // New objects enter the registry before their record is emptied, which also lets the upgrade
    // loop below find one that was upgraded in the same transaction.
    for (const auto &e : std::vector(_insertedObjects->entries()))
        _objectDic->setObjectForKey(e.value,
                                    core::Id(static_cast<FBObject &>(*e.value).globalID()));
    _insertedObjects->removeAllObjects();
    _updatedObjects->removeAllObjects();
    _flattenedModifications->removeAllObjects();
    // The global ID is taken while the object still belongs to the context; the link is cut after
    // that.
    for (const core::Id &o : std::vector(_deletedObjects->items())) {
        auto &object = static_cast<FBObject &>(*o);
        markRemoved(core::Id(FBGlobalID::globalIDForObject(object)));
        object.setEditingContext(nullptr);
    }
    _deletedObjects->removeAllObjects();
    compactRegistry();
    for (const auto &e : std::vector(_upgradedObjects->entries())) {
        // An object with an upgrade mark stays registered until here.
        auto object = core::cast<FBObject>(_objectDic->objectForKey(e.key));
        const core::Ref<FBEntity> entity = _model->entityNamed(core::textOf(e.value));
        if (!object || !entity)
            continue;
        // From here on globalID() answers the new ID, so the old entry has to be removed by e.key.
        // The local reference holds the object while it is registered under neither.
        object->setEntity(entity);
        // Its global ID follows the new entity: registered anew under it.
        _objectDic->removeObjectForKey(e.key);
        _objectDic->setObjectForKey(object, core::Id(object->globalID()));
    }
    _upgradedObjects->removeAllObjects();
    _suppressAutoRollbackAtEndOfEventLoop = false;
    collectGarbageAndInvalidate(false);
    transactionDidEnd();
}

void FBEditingContext::transactionDidRollback()
{
    // An upgraded object needs no undoing here, as a save leaves the change of its entity to
    // transactionDidCommit.
    const core::Ref<FBEditingContext> self(this);
    _insertedObjects->removeAllObjects();
    _upgradedObjects->removeAllObjects();
    _updatedObjects->removeAllObjects();
    _flattenedModifications->removeAllObjects();
    _deletedObjects->removeAllObjects();
    _deletion->forgetPending();
    if (isContextEdited()) {
        collectGarbageAndInvalidate(true);
        notifyObserversAboutInvalidation();
    }
    _suppressAutoRollbackAtEndOfEventLoop = false;
    transactionDidEnd();
}

void FBEditingContext::transactionDidEnd()
{
    for (const auto &e : _objectDic->entries())
        static_cast<FBObject &>(*e.value).transactionDidEnd();
}

} // namespace keelstone
