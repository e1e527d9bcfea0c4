/*
 * Answers fetch specifications with objects built from SQL rows, keeping one object per global ID
 * in _objectDic. objectsWithFetchSpecification first looks for a known key window, otherwise it
 * runs the selects for the entity and its sub-entities and turns each row into objects, linking
 * joined ones to their owners. Unsaved changes take precedence over what the rows say. A fetch
 * that goes to the server also schedules a rollback through the run loop, which ends the implicit
 * transaction unless the context has been edited by then. An invalidated object can also be
 * re-read singly by its key.
 */
#include "FBEditingContext.h"

#include <persistence/objects/FBEntityManager.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/objects/FBGlobalID.h>
#include "KeyWindowCache_p.h"

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/model/FrontBaseTypes.h>
#include <persistence/foundation/FBArrayExtension.h>
#include <persistence/foundation/FBDictionaryExtension.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBIntermediateQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBOrQualifier.h>
#include <persistence/objects/FBRelationCarrier.h>
#include <persistence/qualifiers/FBSQLQualifier.h>
#include <persistence/objects/QualifierGeneration.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>
#include <platform/core/values/Value.h>

#include <algorithm>

namespace keelstone {

namespace {

// What the fetch needs of a layout entry beyond the layout itself.
struct EntryIdentity
{
    // Names the root, not the entity itself, so rows of a sub-entity and of its parent yield the
    // same row key.
    QString rootName;
    std::int32_t identifier = 0;
    bool hasTimeColumns = false;
};

// Worked out once per select, so the lookups are not repeated for each row; entry i here belongs
// to layout entry i.
std::vector<EntryIdentity> identitiesOf(const FBRowLayout &layout)
{
    std::vector<EntryIdentity> out;
    out.reserve(layout.size());
    for (const FBRowLayoutEntry &e : layout) {
        EntryIdentity id;
        id.rootName = e.entity->rootEntity()->name();
        id.identifier = FBEntityManager::manager()->identifierForEntityName(e.entity->name());
        for (const auto &a : e.attributes)
            if (a && FrontBaseTypes::columnTypeFor(a->externalType()) == FBColumnType::Time)
                id.hasTimeColumns = true;
        out.push_back(std::move(id));
    }
    return out;
}

// Whether an object with unsaved changes still belongs to the answer, judged by its current
// values. Parts of the qualifier that exist only in SQL (raw SQL, the join-table condition
// of a flattened relationship) cannot be judged in memory: the server's answer stands for
// them.
bool admitsInMemory(const FBQualifier *qualifier, const core::Id &object)
{
    if (!qualifier)
        return true;
    if (auto *all = dynamic_cast<const FBAndQualifier *>(qualifier))
        return std::all_of(
            all->qualifiers().begin(), all->qualifiers().end(),
            [&](const core::Ref<FBQualifier> &q) { return admitsInMemory(q.get(), object); });
    // One SQL-only branch is enough to admit the object, as it counts as true. An OR without
    // members admits nothing, an AND without members everything.
    if (auto *any = dynamic_cast<const FBOrQualifier *>(qualifier))
        return std::any_of(
            any->qualifiers().begin(), any->qualifiers().end(),
            [&](const core::Ref<FBQualifier> &q) { return admitsInMemory(q.get(), object); });
    if (dynamic_cast<const FBSQLQualifier *>(qualifier) ||
        dynamic_cast<const FBIntermediateQualifier *>(qualifier))
        return true;
    return qualifier->evaluateWithObject(object);
}

core::Ref<core::Array> elementsOf(const core::Ref<core::MutableSet> &set)
{
    return set->allObjects();
}

} // namespace

core::Ref<core::Array>
FBEditingContext::objectsWithFetchSpecification(const core::Ref<FBFetchSpecification> &fetchSpec)
{
    // Each member goes through the whole method on its own, detail key included, and an object
    // answered by several members appears once. The union's own detail key is not looked at.
    if (auto *unionSpec = dynamic_cast<const FBUnionFetchSpecification *>(fetchSpec.get())) {
        auto all = core::make<core::MutableSet>();
        for (const core::Id &member : unionSpec->fetchSpecifications()->items())
            all->addObjectsFromArray(
                objectsWithFetchSpecification(core::cast<FBFetchSpecification>(member)));
        return elementsOf(all);
    }
    auto result = core::MutableArray::with();
    if (!fetchSpec || !_connection || !_model)
        return result;
    const core::Ref<FBEntity> entity = _model->entityNamed(fetchSpec->entityName());
    if (!entity) {
        core::Log::error(
            QStringLiteral("FBEditingContext: no entity named %1").arg(fetchSpec->entityName()));
        return result;
    }
    if (!_connection->hasTransaction()) {
        // Without its transaction mode the fetch cannot run as the context expects: an
        // empty answer would pass for "no rows".
        const FBStatementResult mode =
            _connection->execute(FBStatement::transactionMode(FBOptimisticTransaction));
        if (!mode) {
            const QString reason = mode.refusal().text().trimmed();
            core::Exception::raise(QStringLiteral("SQLException"),
                                   reason.isEmpty()
                                       ? QStringLiteral("The transaction mode could not be set.")
                                       : reason);
        }
    }
    // Shared by the selects for the entity and its sub-entities, and dropped with this fetch.
    RowTable rowDic;
    const core::Ref<FBQualifier> &qualifier = fetchSpec->qualifier();
    auto *keyQualifier = dynamic_cast<const FBKeyValueQualifier *>(qualifier.get());
    const core::Ref<FBAttribute> keyAttribute =
        keyQualifier ? entity->attributeNamed(keyQualifier->key()) : nullptr;
    // Key windows serve only an expandable fetch with a single comparison on a primary key, in an
    // unedited context with a margin set; anything else is fetched directly.
    if (!isContextEdited() && _fetchMargin != 0 && fetchSpec->isExpandable() && keyAttribute &&
        keyAttribute->isPrimaryKey()) {
        // A known answer, even an empty one, skips the fetch below and so schedules no rollback.
        if (core::Ref<core::Array> known =
                _keyWindows->alreadyFetchedObjectsForFetchSpecification(fetchSpec, _objectDic)) {
            result->addObjectsFromArray(known);
        } else {
            initiateAutoRollback();
            FBFetchSpecification::Range range;
            const core::Ref<FBFetchSpecification> window =
                fetchSpec->expandedFetchSpecificationWithMarginRange(_fetchMargin, &range);
            auto windowList = core::MutableArray::with();
            fetchRowsForEntityFetchSpecificationResultRowDic(entity, window, *windowList, rowDic);
            // The window may hold more than was asked for. If it brings keys 48 to 52 for a fetch
            // of key 50, only 50 joins the result, while all five are registered for later
            // fetches.
            for (const core::Id &object : windowList->items())
                if (qualifier->evaluateWithObject(object))
                    result->addObject(object);
            _keyWindows->registerObjectsFetchSpecificationRange(windowList, fetchSpec, range);
        }
    } else {
        initiateAutoRollback();
        fetchRowsForEntityFetchSpecificationResultRowDic(entity, fetchSpec, *result, rowDic);
    }
    if (fetchSpec->detailKey().isEmpty())
        return result;
    // Answers the distinct detail values instead of the objects: three objects with the values A,
    // A and null give just A.
    auto values = core::make<core::MutableSet>();
    for (const core::Id &object : result->items())
        if (core::Id value = object->valueForKey(fetchSpec->detailKey()))
            values->addObject(value);
    return elementsOf(values);
}

void FBEditingContext::fetchRowsForEntityFetchSpecificationResultRowDic(
    const core::Ref<FBEntity> &entity, const core::Ref<FBFetchSpecification> &fetchSpec,
    core::MutableArray &result, RowTable &rowDic)
{
    // Sub-entities go first so that a row becomes an object of its most specific entity. When the
    // parent's select returns the same row, rowDic already knows its key, and neither a second
    // object nor a second result entry arises.
    for (const core::Ref<FBEntity> &sub : entity->subEntities())
        fetchRowsForEntityFetchSpecificationResultRowDic(sub, fetchSpec, result, rowDic);
    const core::Ref<FBSQLExpression> select =
        FBSQLExpression::selectStatementForFetchSpecificationEntity(fetchSpec, entity);
    FBStatementResult selected = send(FBStatement::sql(select->statement()));
    const FBRowLayout &layout = select->rowLayout();
    if (layout.empty())
        return;
    const std::vector<EntryIdentity> identities = identitiesOf(layout);
    FBQualifier *qualifier = fetchSpec ? fetchSpec->qualifier().get() : nullptr;
    const core::Ref<FBEditingContext> self(this);
    std::vector<core::Ref<FBObject>> rowObjects;
    std::vector<core::Id> slice;
    while (const core::Ref<core::Array> rows = selected.rows().nextBatch(1000)) {
        for (const core::Id &rowItem : rows->items()) {
            const std::vector<core::Id> &values = static_cast<core::Array &>(*rowItem).items();
            rowObjects.clear();
            for (size_t i = 0; i < layout.size(); ++i) {
                const FBRowLayoutEntry &e = layout[i];
                const EntryIdentity &identity = identities[i];
                const size_t end = size_t(e.end());
                // A row too short for this entry gets a null placeholder, which keeps rowObjects
                // in step with the layout; ownerIndex below relies on that.
                if (end > values.size()) {
                    rowObjects.emplace_back();
                    continue;
                }
                // Root name Item with key 12 gives "Item_12" and keys {12, -1}; keys 3 and 4 give
                // "Item_3_4" and {3, 4}. The -1 stands where there is no second key.
                QString rowKey = identity.rootName;
                std::int32_t keys[2] = {0, -1};
                for (size_t k = 0; k < e.keyColumns.size(); ++k) {
                    const core::Id &value = values[size_t(e.location + e.keyColumns[k])];
                    rowKey += u'_' + core::textOf(value);
                    if (k < 2)
                        keys[k] = FBGlobalID::intValueOfKey(value);
                }
                // Only the row's main entry is matched by row key; its joined entries are still
                // read, with the known object as their possible owner.
                if (i == 0) {
                    const auto known = rowDic.constFind(rowKey);
                    if (known != rowDic.constEnd()) {
                        rowObjects.push_back(known.value());
                        continue;
                    }
                }
                // The global ID built below takes one or two keys, so an entry with none or more
                // cannot be registered.
                if (e.keyColumns.empty() || e.keyColumns.size() > 2) {
                    core::Log::error(QStringLiteral("Cannot identify a row of %1 by its keys")
                                         .arg(e.entity->name()));
                    rowObjects.emplace_back();
                    continue;
                }
                const core::Id globalID(
                    core::make<FBGlobalID>(identity.identifier, keys[0], keys[1]));
                // Joined objects are created and linked but do not enter the result by themselves.
                bool answered = i == 0;
                const auto deliver = [&](FBObject &object) {
                    // Cuts out this entry's columns: location 3 and end 5 take the values at
                    // indexes 3 and 4.
                    slice.assign(values.begin() + e.location, values.begin() + qsizetype(end));
                    if (identity.hasTimeColumns) {
                        const core::Ref<core::Array> converted =
                            _connection->convertRowToInternalAttributes(core::Array::with(slice),
                                                                        e.attributes);
                        slice = converted->items();
                    }
                    object.setValuesForAttributes(slice, e.attributes);
                };
                auto object = core::cast<FBObject>(_objectDic->objectForKey(globalID));
                if (!object) {
                    object = FBObject::createObjectForEntity(e.entity);
                    // Values go in before awakening, so awakeFromFetchInEditingContext can read
                    // them. The object then enters _objectDic, where later rows and fetches find
                    // the same instance.
                    deliver(*object);
                    object->awakeFromFetchInEditingContext(self);
                    _objectDic->setObjectForKey(object, globalID);
                } else if (!_updatedObjects->objectForKey(globalID)) {
                    // A valid object keeps its values; an invalidated one takes the row's.
                    if (!object->isValid())
                        deliver(*object);
                } else if (i == 0) {
                    // Its unsaved values decide, not the row's.
                    answered = admitsInMemory(qualifier, object);
                }
                rowObjects.push_back(object);
                if (answered)
                    result.addObject(object);
                // Noted even if the object was not admitted, so the parent's select does not judge
                // the same row again.
                if (i == 0)
                    rowDic.insert(rowKey, object);
                // Only entries read so far can be found, so the layout must list owners ahead of
                // what is joined to them. A missing owner or carrier leaves the object unlinked.
                if (e.ownerIndex >= 0 && e.ownerIndex < qsizetype(rowObjects.size()))
                    if (const auto &owner = rowObjects[size_t(e.ownerIndex)])
                        if (auto carrier = owner->relationCarrierForKey(e.detailKey, false))
                            carrier->setValue(object);
            }
        }
    }
}

// Key windows ---------------------------------------------------------------------------------

void FBEditingContext::removeFetchedObjectsEntries()
{
    // Drops the windows but leaves _objectDic alone, so objects keep their identity when they are
    // fetched again.
    _keyWindows->removeAll();
}

const core::Ref<core::MutableArray> &FBEditingContext::fetchedObjectsEntries() const
{
    return _keyWindows->windows();
}

// The re-read of an invalidated object -----------------------------------------------------------

void FBEditingContext::validateAttributesOfObject(FBObject &object)
{
    if (!_connection)
        return;
    const core::Ref<FBEntity> &entity = object.entity();
    // One list serves the select, the conversion and the assignment, so values and attributes stay
    // in the same order.
    const std::vector<core::Ref<FBAttribute>> attributes = entity->allAttributes();
    const core::Ref<FBSQLExpression> select =
        FBSQLExpression::selectStatementForAttributesLockFetchSpecificationEntity(
            attributes, false,
            FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
                entity->name(), qualifierForObject(*entity, object), {}),
            entity);
    FBStatementResult selected = send(FBStatement::sql(select->statement()));
    core::Ref<core::Array> first;
    // Reads the result to its end, though only the first row is kept.
    while (const core::Ref<core::Array> rows = selected.rows().nextBatch(1000))
        if (!first && !rows->isEmpty())
            first = core::cast<core::Array>(rows->firstObject());
    // Without a row the object keeps the values it had; the caller gets no sign of it beyond the
    // log.
    if (!first) {
        core::Log::warning(QStringLiteral("Could not validate - no rows"));
        return;
    }
    object.setValuesForAttributes(
        _connection->convertRowToInternalAttributes(first, attributes)->items(), attributes);
}

// The implicit transaction ---------------------------------------------------------------------

void FBEditingContext::initiateAutoRollback()
{
    // Several fetches in one turn of the run loop share one scheduled rollback.
    if (_autoRollbackInitiated)
        return;
    _autoRollbackInitiated = true;
    // A zero delay runs the block only after the current work has returned to the run loop, so the
    // rollback does not cut into a fetch in progress.
    core::RunLoop::currentRunLoop()->performAfterDelay(core::Id(this), 0.0,
                                                       [this] { autoRollback(); });
}

void FBEditingContext::autoRollback()
{
    // Cleared before the test, so that a rollback skipped because of edits does not keep later
    // fetches from scheduling their own.
    _autoRollbackInitiated = false;
    if (!isContextEdited() && _connection)
        rollback();
}

} // namespace keelstone
