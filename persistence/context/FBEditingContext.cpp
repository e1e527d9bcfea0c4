/*
 * Ties an editing context to its database channel and keeps the records of its objects by global
 * ID. Every statement sent here goes through one function, which stores the answer's metadata and
 * turns a refusal into an exception, so callers need no result checks of their own. Look-ups try
 * the in-memory records first and build a fetch only when those have nothing. Bulk removal from
 * the registry has two phases, marking and then compacting, and both must finish before other code
 * walks the entries. The channel reports the end of a transaction through observers, which live
 * from creation until shutdown or destruction.
 */
#include "FBEditingContext.h"

#include "DeletionWalk_p.h"
#include "FBEditingContextEditor.h"
#include <persistence/objects/FBEntityManager.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/objects/FBObjectID.h>
#include "KeyWindowCache_p.h"

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>
#include <persistence/objects/QualifierGeneration.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBMetaData.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBEditingContext, core::Object, "FBEditingContext") {}

namespace {

// The context travels as the notification's object, so an observer can listen to one context and
// ignore the others.
void post(const QString &name, FBEditingContext *context)
{
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(name, core::Id(context));
}

} // namespace

// The deletion walk gets a reference to a context still under construction; it only stores that
// reference, so nothing is reached too early. The model may be nil here, which is why the host is
// read conditionally.
FBEditingContext::FBEditingContext(const core::Ref<FBModel> &model)
    : _model(model), _keyWindows(std::make_unique<detail::KeyWindowCache>()),
      _deletion(std::make_unique<detail::DeletionWalk>(*this))
{
    // A database on a host named with its domain is reached over the network: smaller
    // windows keep look-ups cheap there.
    const QString host = model ? model->host() : QString();
    // The test counts the parts between dots: "alpha" gives one part and a margin of 75,
    // "alpha.beta" gives two and a margin of 50. A null host is tested first and also gets 75.
    _fetchMargin = !host.isNull() && host.split(u'.').size() > 1 ? 50 : 75;
}

// Defined here rather than in the header, because the two unique_ptr members need the full types
// of the key window cache and the deletion walk to delete them.
FBEditingContext::~FBEditingContext()
{
    core::Log::info(QStringLiteral("FBEditingContext dealloc"));
    if (_autoRollbackInitiated)
        core::cancelPreviousPerformRequestsWithTarget(this);
    // The registered handlers carry a bare pointer to this context, so they must be gone before
    // its memory is.
    stopObservingChannel();
}

core::Ref<FBEditingContext>
FBEditingContext::createEditingContextForModel(const core::Ref<FBModel> &model)
{
    return initWithModel(model);
}

// Either failure answers nil, so a caller never gets a context without a channel from here.
core::Ref<FBEditingContext> FBEditingContext::initWithModel(const core::Ref<FBModel> &model)
{
    if (!model)
        return {};
    core::Ref<FBEditingContext> context(new FBEditingContext(model));
    context->_connection = FBDatabaseChannel::initWithConnectionDictionary(
        core::Ref<core::Dictionary>(model->connectionDictionary()));
    if (!context->_connection)
        return {};
    // Must follow the assignment of the channel, because the observers are registered for that
    // channel object.
    context->observeChannel();
    return context;
}

void FBEditingContext::observeChannel()
{
    auto *center = core::NotificationCenter::defaultCenter();
    // The handlers run inside the statement that ended the transaction; nothing may leave
    // them.
    const auto guarded = [this](void (FBEditingContext::*handler)()) {
        // The handler member is captured by value, since the lambda outlives the call that made
        // it. The context is captured without a reference, so an observer does not keep it alive.
        return [this, handler](const core::Ref<core::Notification> &) {
            try {
                (this->*handler)();
            } catch (const std::exception &e) {
                core::Log::error(QStringLiteral("FBEditingContext: ") +
                                 QString::fromUtf8(e.what()));
            }
        };
    };
    // Naming the channel as the object limits both observers to this context's own transactions;
    // another context's commit or rollback does not arrive here.
    center->addObserver(this, FBTransactionDidRollback, _connection.get(),
                        guarded(&FBEditingContext::transactionDidRollback));
    center->addObserver(this, FBTransactionDidCommit, _connection.get(),
                        guarded(&FBEditingContext::transactionDidCommit));
}

void FBEditingContext::stopObservingChannel()
{
    core::NotificationCenter::defaultCenter()->removeObserver(this);
}

// The caller needs a reference of its own during this call, because the cancelled rollback and the
// detached objects let go of theirs. The loop over the entries casts without a check, so no
// removal mark may be left in the registry at this point.
void FBEditingContext::shutdown()
{
    core::Log::info(QStringLiteral("FBEditingContext shutdown"));
    // The scheduled rollback holds the context; nothing is left for it to roll back.
    if (_autoRollbackInitiated)
        core::cancelPreviousPerformRequestsWithTarget(this);
    _autoRollbackInitiated = false;
    // Inserted objects hold the context as registered ones do; none may keep reaching it.
    for (const auto &entries : {_objectDic->entries(), _insertedObjects->entries()})
        for (const auto &e : entries)
            static_cast<FBObject &>(*e.value).releaseEditingContext();
    // A copy: an editor leaves the context when it lets go of it.
    const std::vector<core::Id> editors = _editors->items();
    // Editors that do not implement the editor interface are passed over here and are simply
    // released with the list below.
    for (const core::Id &editor : editors)
        if (auto *e = dynamic_cast<FBEditingContextEditor *>(editor.get()))
            e->releaseEditingContext();
    // Comes before the records are emptied and the channel is let go, so that a transaction ending
    // from here on cannot call a handler on a half-cleared context.
    stopObservingChannel();
    _objectDic->removeAllObjects();
    _insertedObjects->removeAllObjects();
    _updatedObjects->removeAllObjects();
    _upgradedObjects->removeAllObjects();
    _deletedObjects->removeAllObjects();
    _flattenedModifications->removeAllObjects();
    _deletion->forgetPending();
    // From here on executeDirectSQL returns without sending and fbdc answers nil.
    _connection = nullptr;
    _latestMetaData = nullptr;
    _keyWindows->removeAll();
    _editors->removeAllObjects();
}

core::Ref<dbclient::FBDatabaseConnection> FBEditingContext::fbdc() const
{
    return _connection ? _connection->databaseConnection() : nullptr;
}

void FBEditingContext::executeDirectSQL(const QString &sql)
{
    if (!_connection)
        return;
    // The statement's rows stay for whoever reads them with latestMetaData's handle.
    send(FBStatement::fromText(sql)).rows().release();
}

// Needs a channel: the pointer is used unchecked, so a caller that may run without a database has
// to test it first, as executeDirectSQL does.
FBStatementResult FBEditingContext::send(const FBStatement &statement)
{
    FBStatementResult result = _connection->execute(statement);
    // Stored before the refusal is tested, so latestMetaData belongs to the last statement sent
    // even when that one was refused.
    _latestMetaData = result.meta();
    if (!result) {
        // A refused rollback tells no messages: the log has them.
        const QString reason = result.refusal().text();
        core::Exception::raise(
            QStringLiteral("SQLException"),
            reason.isEmpty() ? QStringLiteral("The database refused the statement.") : reason);
    }
    return result;
}

// The first refusal raises out of the loop and the remaining statements are not sent. Unlike
// sendRowStatements, this accepts a statement that affected no rows.
void FBEditingContext::sendAll(const std::vector<core::Ref<FBSQLExpression>> &statements)
{
    for (const auto &statement : statements)
        send(FBStatement::sql(statement->statement()));
}

void FBEditingContext::sendRowStatements(const std::vector<core::Ref<FBSQLExpression>> &statements,
                                         const FBObject &object)
{
    for (const auto &statement : statements) {
        const FBStatementResult result = send(FBStatement::sql(statement->statement()));
        // An answer without metadata gives no row count and passes as a success. With three
        // statements of which the second reports 0 rows, the first has been sent, the second leads
        // to the rollback below and the third is never sent.
        if (!result.meta() || result.meta()->rowsAffected() != 0)
            continue;
        // The server accepted it, so the channel rolls back as for a refusal: the window
        // shows the row as it now is, not a change that went nowhere.
        const QString reason =
            core::format(QStringLiteral("The row of %@ was changed or deleted by another user."),
                         object.entity() ? object.entity()->name() : QString());
        FBErrorManager::addMessage(reason);
        rollback();
        core::Exception::raise(QStringLiteral("SQLException"), reason);
    }
}

// Look-ups ----------------------------------------------------------------------------------

void FBEditingContext::recordObject(const core::Ref<FBObject> &object)
{
    // If waking the object raises, the registry stays as it was. An entry already held under this
    // ID is replaced by the new object.
    const core::Id globalID(object->globalID());
    object->awakeFromFetchInEditingContext(core::Ref<FBEditingContext>(this));
    _objectDic->setObjectForKey(object, globalID);
}

core::Ref<FBObject> FBEditingContext::objectForGlobalID(const core::Ref<FBGlobalID> &globalID)
{
    if (!globalID)
        return {};
    if (auto o = core::cast<FBObject>(_objectDic->objectForKey(core::Id(globalID))))
        return o;
    if (auto o = core::cast<FBObject>(_insertedObjects->objectForKey(core::Id(globalID))))
        return o;
    // A temporary ID names no row: its numbers would select another object's.
    if (globalID->isTemporary())
        return {};
    const QString name =
        FBEntityManager::manager()->entityNameForIdentifier(globalID->identifier());
    const core::Ref<FBEntity> entity =
        _model && !name.isNull() ? _model->entityNamed(name) : nullptr;
    if (!entity)
        return {};
    // The qualifier comes from the entity and the ID together, so it can cover keys of more than
    // one column.
    const auto found = objectsWithFetchSpecification(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            name, qualifierForGlobalID(*entity, *globalID), {}));
    // Only a single match counts: no row and two rows both answer nil.
    return found && found->count() == 1 ? core::cast<FBObject>(found->objectAtIndex(0)) : nullptr;
}

core::Ref<FBObject> FBEditingContext::objectForObjectID(const core::Ref<FBObjectID> &objectID)
{
    if (!objectID || !_model)
        return {};
    const QString host = _model->host();
    const QString database = _model->databaseOrPort();
    // The null tests matter because two null texts compare equal: without them, an ID lacking a
    // host would match a model lacking one.
    if (host.isNull() || database.isNull() || objectID->host() != host ||
        objectID->database() != database)
        return {};
    return objectForGlobalID(objectID);
}

template <class ID>
core::Ref<core::Array> FBEditingContext::objectsForIDs(const core::Ref<core::Array> &ids)
{
    // A nil list gives an empty array, while a failed look-up gives nil, so callers can tell the
    // two apart. With three IDs of which the second finds nothing, the third is not looked up. An
    // element of the wrong class casts to nil and ends the search in the same way.
    std::vector<core::Id> found;
    if (ids) {
        for (const core::Id &id : ids->items()) {
            core::Ref<FBObject> object;
            if constexpr (std::is_same_v<ID, FBObjectID>)
                object = objectForObjectID(core::cast<FBObjectID>(id));
            else
                object = objectForGlobalID(core::cast<FBGlobalID>(id));
            if (!object)
                return {};
            found.push_back(object);
        }
    }
    return core::Array::with(std::move(found));
}

core::Ref<core::Array> FBEditingContext::objectsForGlobalIDs(const core::Ref<core::Array> &ids)
{
    return objectsForIDs<FBGlobalID>(ids);
}

core::Ref<core::Array> FBEditingContext::objectsForObjectIDs(const core::Ref<core::Array> &ids)
{
    return objectsForIDs<FBObjectID>(ids);
}

core::Ref<FBObject> FBEditingContext::objectWithPrimaryKeyEntityNameIncludeInsertedObjects(
    const core::Id &key, const QString &entityName, bool includeInsertedObjects)
{
    // A key that is nil or not a number answers nil without any fetch.
    auto *number = dynamic_cast<const core::Number *>(key.get());
    const core::Ref<FBEntity> entity = _model ? _model->entityNamed(entityName) : nullptr;
    if (!number || !entity)
        return {};
    // This ID serves only to search the records in memory; the fetch further down compares the key
    // as the caller passed it.
    const core::Id globalID(FBGlobalID::globalIDWithIdentifierPrimaryKey(
        FBEntityManager::manager()->identifierForEntityName(entityName),
        std::int32_t(number->longLongValue())));
    if (auto o = core::cast<FBObject>(_objectDic->objectForKey(globalID)))
        return o;
    if (includeInsertedObjects)
        if (auto o = core::cast<FBObject>(_insertedObjects->objectForKey(globalID)))
            return o;
    const auto found = objectsWithFetchSpecification(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            entityName,
            FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                entity->primaryKeyAttributeName(), core::Selector("isEqualTo:"), key),
            {}));
    return found ? core::cast<FBObject>(found->lastObject()) : nullptr;
}

core::Ref<FBObject> FBEditingContext::objectWithPrimaryKeyEntityName(const core::Id &key,
                                                                     const QString &entityName)
{
    return objectWithPrimaryKeyEntityNameIncludeInsertedObjects(key, entityName, false);
}

// Registry upkeep ---------------------------------------------------------------------------

bool FBEditingContext::holdsUnsavedWork(const core::Id &globalID, FBObject &object) const
{
    // An entry's presence is what counts, not its content: an empty set of property names still
    // means the object changed as a whole. Deletion is asked of the object itself, since deleted
    // objects are kept in a list and not by ID.
    return _updatedObjects->objectForKey(globalID) || _upgradedObjects->objectForKey(globalID) ||
           _flattenedModifications->objectForKey(globalID) || isDeletedOrPending(object);
}

// Removing one entry rebuilds the registry's index: many removals mark their entries
// first and compact the registry once.
void FBEditingContext::markRemoved(const core::Id &globalID)
{
    // An unknown ID is left alone, as setting the mark would otherwise add an entry for it.
    // Marking the same ID twice does no harm. Whoever marks must call compactRegistry before
    // returning.
    if (_objectDic->objectForKey(globalID))
        _objectDic->setObjectForKey(core::Null::null(), globalID);
}

void FBEditingContext::compactRegistry()
{
    // Holds references of its own, so the surviving objects stay alive while the registry is
    // emptied and filled again.
    std::vector<std::pair<core::Id, core::Id>> kept;
    kept.reserve(size_t(_objectDic->count()));
    for (const auto &e : _objectDic->entries())
        if (!core::Null::isNull(e.value.get()))
            kept.emplace_back(e.key, e.value);
    // With five entries and two marks, three are kept and the registry is rebuilt; with no marks
    // the counts agree and it is left untouched.
    if (qsizetype(kept.size()) == _objectDic->count())
        return;
    _objectDic->removeAllObjects();
    _objectDic->reserve(kept.size());
    for (const auto &[key, value] : kept)
        _objectDic->setObjectForKey(value, key);
}

void FBEditingContext::collectGarbageAndInvalidate(bool invalidate)
{
    // Dropped objects let go of the context: it must outlive the walk.
    const core::Ref<FBEditingContext> self(this);
    // The keys are taken up front, because entries are overwritten with marks during the walk.
    const core::Ref<core::Array> keys = _objectDic->allKeys();
    for (const core::Id &key : keys->items()) {
        // This reference is the second one in the count tested below. If B alone holds A and B
        // comes first, B is freed at the end of its turn and A then counts 2 and goes too. If A
        // comes first it counts 3 and stays until a later call.
        core::Id object = _objectDic->objectForKey(key);
        auto *stored = dynamic_cast<FBObject *>(object.get());
        if (!stored)
            continue;
        // Dropping or re-reading such an object would lose work the save still has to do.
        if (holdsUnsavedWork(key, *stored))
            continue;
        // Held by the registry and by `object` alone. Dropped at once, so that what it held
        // may be dropped too when its turn comes.
        if (object->retainCount() == 2)
            markRemoved(key);
        else if (invalidate)
            stored->invalidate();
    }
    compactRegistry();
}

// Removes the entry whatever unsaved work the object has; the check made by
// collectGarbageAndInvalidate does not apply here or in unloadObjects.
void FBEditingContext::unloadObject(FBObject &object)
{
    _objectDic->removeObjectForKey(core::Id(object.globalID()));
}

void FBEditingContext::unloadObjects(const core::Ref<core::Array> &objects)
{
    if (!objects)
        return;
    // Elements that are not stored objects are skipped, and the registry is compacted once for the
    // whole list.
    for (const core::Id &o : objects->items())
        if (auto *object = dynamic_cast<FBObject *>(o.get()))
            markRemoved(core::Id(object->globalID()));
    compactRegistry();
}

// Editors -----------------------------------------------------------------------------------

void FBEditingContext::addEditor(const core::Id &editor)
{
    // Compared by identity, not equality. Adding an editor twice keeps one entry, so one removal
    // is enough.
    if (editor && _editors->indexOfObjectIdenticalTo(editor) < 0)
        _editors->addObject(editor);
}

void FBEditingContext::removeEditor(const core::Id &editor)
{
    const qsizetype at = _editors->indexOfObjectIdenticalTo(editor);
    if (at >= 0)
        _editors->removeObjectAtIndex(at);
}

// Status ------------------------------------------------------------------------------------

bool FBEditingContext::hasChanges() const
{
    // An upgrade mark or a join-row record does not count as a change here by itself.
    return hasInsertedObjects() || hasUpdatedObjects() || hasDeletedObjects();
}

bool FBEditingContext::isInsertedObject(FBObject &object)
{
    // Matches by global ID, so the answer does not depend on the object being the very instance
    // that was recorded.
    return bool(_insertedObjects->objectForKey(core::Id(object.globalID())));
}

bool FBEditingContext::isInsertedObjects(const core::Ref<core::Array> &objects)
{
    // Nil and empty lists both answer YES; a single element that is not a stored object, or is not
    // inserted, makes the answer NO.
    if (!objects)
        return true;
    for (const core::Id &o : objects->items()) {
        auto *object = dynamic_cast<FBObject *>(o.get());
        if (!object || !isInsertedObject(*object))
            return false;
    }
    return true;
}

void FBEditingContext::printChanges() const
{
    core::Log::info(core::format(QStringLiteral("_insertedObjects %@"), _insertedObjects));
    core::Log::info(core::format(QStringLiteral("_updatedObjects %@"), _updatedObjects));
    core::Log::info(core::format(QStringLiteral("_deletedObjects %@"), _deletedObjects));
}

void FBEditingContext::notifyObserversAboutChanges()
{
    post(QStringLiteral("ModelryChangedInStoreNotification"), this);
}

void FBEditingContext::notifyObserversAboutSave()
{
    post(QStringLiteral("FBEditingContextDidSaveChangesNotification"), this);
}

void FBEditingContext::notifyObserversAboutInvalidation()
{
    post(QStringLiteral("FBInvalidatedAllObjectsInStoreNotification"), this);
}

} // namespace keelstone
