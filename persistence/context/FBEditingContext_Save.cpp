#include "FBEditingContext.h"

#include "FBGlobalID.h"

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBAndQualifier.h>
#include <persistence/objects/FBKeyValueQualifier.h>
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

namespace {

// The two steps of a flattened relationship through its join entity. Any other path has
// no join row the save could write.
std::pair<core::Ref<FBRelationship>, core::Ref<FBRelationship>>
joinPath(const FBEntity &entity, const FBRelationship &relationship)
{
    const QStringList &path = relationship.definitionArray();
    core::Ref<FBRelationship> first, second;
    if (path.size() == 2) {
        first = entity.findRelationshipNamed(path.at(0));
        if (first && first->destinationEntity())
            second = first->destinationEntity()->findRelationshipNamed(path.at(1));
    }
    if (!first || !second || !first->sourceAttribute() || !second->sourceAttribute())
        core::Exception::raise(
            core::InternalInconsistencyException,
            QStringLiteral("The flattened relationship %1 of %2 does not lead through one join "
                           "entity: its join rows cannot be saved")
                .arg(relationship.name(), entity.name()));
    return {first, second};
}

core::Ref<core::Set> flattenedSet(const core::Ref<core::Dictionary> &sets, const char *which)
{
    return sets ? core::cast<core::Set>(sets->objectForKey(which)) : nullptr;
}

bool holdsJoinRows(const core::Ref<core::Dictionary> &sets)
{
    for (const char *which : {"add", "remove"})
        if (auto set = flattenedSet(sets, which); set && set->count() > 0)
            return true;
    return false;
}

core::Id orNull(const core::Id &value)
{
    return value ? value : core::Id(dbclient::FBNull::null());
}

} // namespace

// Saving ---------------------------------------------------------------------------------------

void FBEditingContext::checkFlattenedChanges()
{
    for (const auto &owner : std::vector(_flattenedModifications->entries())) {
        auto object = core::cast<FBObject>(_objectDic->objectForKey(owner.key));
        if (!object)
            object = core::cast<FBObject>(_insertedObjects->objectForKey(owner.key));
        if (!object)
            continue;
        for (const auto &byName : *core::cast<core::Dictionary>(owner.value)) {
            if (!holdsJoinRows(core::cast<core::Dictionary>(byName.value)))
                continue;
            if (auto r = object->entity()->findRelationshipNamed(core::textOf(byName.key)))
                joinPath(*object->entity(), *r);
        }
    }
}

void FBEditingContext::saveChanges()
{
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
    for (const core::Ref<FBObject> &object : toValidate)
        if (const core::Ref<core::Exception> refusal = object->validateForSave())
            refusal->raise();
    checkFlattenedChanges();

    // Copies throughout: a refused statement empties the records while it is sent.
    for (const auto &e : std::vector(_insertedObjects->entries()))
        sendAll(insertStatementsForObject(static_cast<FBObject &>(*e.value)));
    for (const auto &e : std::vector(_upgradedObjects->entries()))
        if (core::Ref<FBObject> object = objectForGlobalID(core::cast<FBGlobalID>(e.key)))
            sendAll(upgradeStatementsForObjectToEntityNamed(*object, core::textOf(e.value)));
    for (const auto &e : std::vector(_updatedObjects->entries())) {
        auto object = core::cast<FBObject>(_objectDic->objectForKey(e.key));
        if (!object)
            object = core::cast<FBObject>(_insertedObjects->objectForKey(e.key));
        if (!object || isDeletedOrPending(*object))
            continue;
        QStringList keys;
        for (const auto &name : *core::cast<core::Set>(e.value))
            keys << core::textOf(name.key);
        sendAll(
            updateStatementsForChangesKeysObject(object->keyValueDicForKeys(keys), keys, *object));
    }
    commit();
    notifyObserversAboutSave();
}

std::vector<core::Ref<FBSQLExpression>>
FBEditingContext::insertStatementsForObject(FBObject &object)
{
    std::vector<core::Ref<FBSQLExpression>> out;
    for (FBEntity *level = object.entity().get(); level; level = level->parentEntity()) {
        core::Ref<core::Dictionary> row = object.keyValueDicForKeys(level->attributeNames());
        if (_connection)
            row = _connection->convertRowToExternalEntity(row, *level);
        out.push_back(
            FBSQLExpression::insertStatementForRowEntity(row, core::Ref<FBEntity>(level)));
    }
    return out;
}

std::vector<core::Ref<FBSQLExpression>>
FBEditingContext::upgradeStatementsForObjectToEntityNamed(FBObject &object,
                                                          const QString &entityName)
{
    const auto &subs = object.entity()->subEntities();
    const auto sub = std::find_if(subs.begin(), subs.end(), [&](const core::Ref<FBEntity> &e) {
        return e->name() == entityName;
    });
    if (sub == subs.end())
        return {};
    core::Ref<core::Dictionary> row =
        core::Dictionary::with({{(*sub)->primaryKeyAttributeName(), orNull(object.primaryKey())}});
    if (_connection)
        row = _connection->convertRowToExternalEntity(row, **sub);
    return {FBSQLExpression::insertStatementForRowEntity(row, *sub)};
}

std::vector<core::Ref<FBSQLExpression>>
FBEditingContext::updateStatementsForChangesKeysObject(const core::Ref<core::Dictionary> &changes,
                                                       const QStringList &keys, FBObject &object)
{
    const FBEntity &entity = *object.entity();
    const core::Ref<FBQualifier> qualifier = qualifierForObject(entity, object);
    std::vector<core::Ref<FBSQLExpression>> out;
    // One row per table, in the order the tables are first met.
    std::vector<std::pair<FBEntity *, core::Ref<core::MutableDictionary>>> rows;
    const auto rowOf = [&](FBEntity *level) -> core::MutableDictionary & {
        for (auto &[e, row] : rows)
            if (e == level)
                return *row;
        rows.emplace_back(level, core::MutableDictionary::with());
        return *rows.back().second;
    };
    const auto change = [&](const QString &key) {
        return changes ? changes->objectForKey(key) : core::Id();
    };
    for (const QString &key : keys) {
        if (const core::Ref<FBAttribute> attribute = entity.findAttributeNamed(key)) {
            rowOf(attribute->entity()).setObjectForKey(orNull(change(key)), key);
            continue;
        }
        const core::Ref<FBRelationship> r = entity.findRelationshipNamed(key);
        if (!r)
            continue;
        if (!r->isToMany()) {
            const core::Id destination = change(key);
            core::MutableDictionary &row = rowOf(r->entity());
            for (const core::Ref<FBJoin> &join : r->joins())
                row.setObjectForKey(orNull(destination ? destination->valueForKey(
                                                             join->destinationAttribute()->name())
                                                       : core::Id()),
                                    join->sourceAttribute()->name());
            continue;
        }
        if (!r->isFlattened())
            continue;
        const auto byName = core::cast<core::Dictionary>(
            _flattenedModifications->objectForKey(core::Id(FBGlobalID::globalIDForObject(object))));
        const auto sets =
            byName ? core::cast<core::Dictionary>(byName->objectForKey(key)) : nullptr;
        if (!holdsJoinRows(sets))
            continue;
        const auto [first, second] = joinPath(entity, *r);
        const core::Ref<FBEntity> &joinEntity = first->destinationEntity();
        const QString ownerColumn = first->destinationAttribute()->name();
        const QString destinationColumn = second->sourceAttribute()->name();
        const core::Id ownerValue = object.valueForKey(first->sourceAttribute()->name());
        if (auto added = flattenedSet(sets, "add")) {
            for (const auto &d : *added) {
                // The join object is written, never registered.
                const core::Ref<FBObject> link = FBObject::createObjectForEntity(joinEntity);
                link->takeValueForKey(ownerValue, ownerColumn);
                link->takeValueForKey(d.key->valueForKey(second->destinationAttribute()->name()),
                                      destinationColumn);
                generatePrimaryKeyForObject(*link);
                for (auto &statement : insertStatementsForObject(*link))
                    out.push_back(std::move(statement));
            }
        }
        if (auto removed = flattenedSet(sets, "remove")) {
            const core::Selector equal("isEqualTo:");
            for (const auto &d : *removed)
                out.push_back(FBSQLExpression::deleteStatementWithQualifierEntity(
                    FBAndQualifier::qualifierWithQualifierArray(
                        {FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                             ownerColumn, equal, ownerValue),
                         FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                             destinationColumn, equal,
                             d.key->valueForKey(second->destinationAttribute()->name()))}),
                    joinEntity));
        }
    }
    for (auto &[level, row] : rows) {
        core::Ref<core::Dictionary> external = row;
        if (_connection)
            external = _connection->convertRowToExternalEntity(external, *level);
        out.push_back(FBSQLExpression::updateStatementForRowQualifierEntity(
            external, qualifier, core::Ref<FBEntity>(level)));
    }
    return out;
}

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

std::optional<core::Id> FBEditingContext::drawPrimaryKeyForEntity(const core::Ref<FBEntity> &entity)
{
    if (!_connection)
        return std::nullopt;
    FBStatementResult result =
        send(FBStatement::sql(FBSQLExpression::selectStatementForPrimaryKey(entity)->statement()));
    core::Id key;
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
    const core::Ref<FBEditingContext> self(this);
    for (const auto &e : std::vector(_insertedObjects->entries()))
        _objectDic->setObjectForKey(e.value,
                                    core::Id(static_cast<FBObject &>(*e.value).globalID()));
    _insertedObjects->removeAllObjects();
    _updatedObjects->removeAllObjects();
    _flattenedModifications->removeAllObjects();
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
    const core::Ref<FBEditingContext> self(this);
    _insertedObjects->removeAllObjects();
    _upgradedObjects->removeAllObjects();
    _updatedObjects->removeAllObjects();
    _flattenedModifications->removeAllObjects();
    _deletedObjects->removeAllObjects();
    _pendingDeletions.clear();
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
