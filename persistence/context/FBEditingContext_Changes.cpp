#include "FBEditingContext.h"

#include "FBEditingContextEditor.h"
#include "FBGlobalID.h"

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/FBQualifier.h>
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

// Keeps the delete counter balanced however a deletion ends.
class DeletingScope
{
public:
    explicit DeletingScope(FBEditingContext &context) : _context(context)
    {
        _context.setDeleting(true);
    }
    ~DeletingScope() { _context.setDeleting(false); }
    DeletingScope(const DeletingScope &) = delete;
    DeletingScope &operator=(const DeletingScope &) = delete;

private:
    FBEditingContext &_context;
};

// The destinations a relationship's value holds.
std::vector<core::Ref<FBObject>> destinationsOf(FBObject &object, const FBRelationship &r)
{
    std::vector<core::Ref<FBObject>> out;
    const core::Id value = object.valueForKey(r.name());
    if (auto many = core::cast<core::Array>(value)) {
        for (const core::Id &d : many->items())
            if (auto destination = core::cast<FBObject>(d))
                out.push_back(destination);
    } else if (auto one = core::cast<FBObject>(value)) {
        out.push_back(one);
    }
    return out;
}

} // namespace

// Inserts and changes ---------------------------------------------------------------------------

bool FBEditingContext::insertObject(const core::Ref<FBObject> &object)
{
    if (!object)
        return false;
    const core::Ref<FBEditingContext> &owner = object->editingContext();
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
    _insertedObjects->setObjectForKey(object, core::Id(object->globalID()));
    object->setValid();
    suppressAutoRollbackAtEndOfEventLoop();
    object->awakeFromInsertionInEditingContext(core::Ref<FBEditingContext>(this));
    notifyObserversAboutChanges();
    return true;
}

void FBEditingContext::objectWillChangeProperty(FBObject &, const QString &)
{
    suppressAutoRollbackAtEndOfEventLoop();
}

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
        for (FBEntity *level = object.entity().get(); level; level = level->parentEntity())
            send(FBStatement::sql(make(qualifier, core::Ref<FBEntity>(level))->statement()));
    }
    suppressAutoRollbackAtEndOfEventLoop();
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
    if (!isDeleteEnabled() && !isInsertedObject(object))
        return false;
    return object.shouldDelete();
}

bool FBEditingContext::shouldDeleteObjects(const core::Ref<core::Array> &objects)
{
    if (!isDeleteEnabled() && !isInsertedObjects(objects))
        return false;
    if (!objects)
        return true;
    return std::all_of(objects->items().begin(), objects->items().end(), [](const core::Id &o) {
        auto *object = dynamic_cast<FBObject *>(o.get());
        return object && object->shouldDelete();
    });
}

bool FBEditingContext::isDeletedOrPending(FBObject &object) const
{
    return _deletedObjects->indexOfObjectIdenticalTo(core::Id(&object)) >= 0 ||
           std::any_of(_pendingDeletions.begin(), _pendingDeletions.end(),
                       [&](const PendingDeletion &p) { return p.object.get() == &object; });
}

bool FBEditingContext::isWalking(const FBRelationship &relationship) const
{
    return std::any_of(
        _deleteRelationships.begin(), _deleteRelationships.end(),
        [&](const core::Ref<FBRelationship> &r) { return r.get() == &relationship; });
}

bool FBEditingContext::walkRelationships(FBObject &object,
                                         const std::function<bool(FBRelationship &)> &handle)
{
    for (const core::Ref<FBRelationship> &r : object.entity()->allRelationships()) {
        if (r->isFlattened())
            continue;
        if (const core::Ref<FBEntity> &destination = r->destinationEntity();
            destination && destination->isViewEntity())
            continue;
        // Never back to the object the walk came from.
        if (const core::Ref<FBRelationship> inverse = r->inverseRelationship();
            inverse && isWalking(*inverse))
            continue;
        DeleteRelationshipScope walking(*this, r);
        if (!handle(*r))
            return false;
    }
    return true;
}

QString FBEditingContext::messageForDeletingObject(const core::Ref<FBObject> &object)
{
    if (!object)
        return {};
    if (!shouldDeleteObject(*object))
        return FBErrorManager::messageForErrorCodeProject(1, project);
    if (isDeletedOrPending(*object))
        return {};
    if (object->editingContext().get() != this)
        return core::format(QStringLiteral("%@ does not know %@"), core::Id(this), object);
    suppressAutoRollbackAtEndOfEventLoop();
    // Cascades are checked all the way down, so that no DELETE goes out for a deletion a
    // rule deeper in the walk refuses.
    QString message;
    walkRelationships(*object, [&](FBRelationship &r) {
        switch (r.deleteRule()) {
        case FBDeleteRuleCascade:
            for (const core::Ref<FBObject> &destination : destinationsOf(*object, r)) {
                message = messageForDeletingObject(destination);
                if (!message.isNull())
                    return false;
            }
            return true;
        case FBDeleteRuleDeny: {
            const core::Id value = object->valueForKey(r.name());
            qsizetype count = 0;
            if (auto many = core::cast<core::Array>(value))
                count = many->count();
            else if (value)
                count = 1;
            if (count == 0)
                return true;
            message = core::format(FBErrorManager::messageForErrorCodeProject(4, project),
                                   object->entity()->name(), r.name(), count);
            return false;
        }
        case FBDeleteRuleNullify:
        case FBDeleteRuleNoAction:
            return true;
        }
        return true;
    });
    if (!message.isNull())
        return message;
    if (const core::Ref<core::Exception> refusal = object->validateForDelete())
        return refusal->description();
    return {};
}

bool FBEditingContext::applyDeleteRules(FBObject &object)
{
    return walkRelationships(object, [&](FBRelationship &r) {
        switch (r.deleteRule()) {
        case FBDeleteRuleNullify:
            if (r.isToMany()) {
                object.removeAllObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(r.name(),
                                                                                         true);
            } else if (auto destination = core::cast<FBObject>(object.valueForKey(r.name()))) {
                if (const core::Ref<FBRelationship> inverse = r.inverseRelationship())
                    destination->removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(
                        core::Ref<FBObject>(&object), inverse->name(), true);
                else
                    destination->invalidate();
            }
            return true;
        case FBDeleteRuleCascade:
            if (r.isToMany())
                return object.removeAllObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(
                    r.name(), false);
            if (auto destination = core::cast<FBObject>(object.valueForKey(r.name())))
                return deleteObject(destination);
            return true;
        case FBDeleteRuleDeny:
        case FBDeleteRuleNoAction:
            return true;
        }
        return true;
    });
}

bool FBEditingContext::deleteObject(const core::Ref<FBObject> &object)
{
    const QString message = messageForDeletingObject(object);
    if (!message.isNull()) {
        FBErrorManager::outputMessage(message);
        if (isDeleting())
            _deletionFailed = true;
        return false;
    }
    if (!object)
        return false;
    if (isDeletedOrPending(*object))
        return true;
    const bool outermost = _deleteCounter == 0;
    if (outermost)
        _deletionFailed = false;
    bool done = false;
    {
        DeletingScope deleting(*this);
        const core::Id globalID(object->globalID());
        _upgradedObjects->removeObjectForKey(globalID);
        suppressAutoRollbackAtEndOfEventLoop();
        try {
            done = applyDeleteRules(*object);
        } catch (...) {
            if (outermost)
                _pendingDeletions.clear();
            throw;
        }
        if (done) {
            PendingDeletion deletion;
            deletion.object = object;
            deletion.inserted = bool(_insertedObjects->objectForKey(globalID));
            if (!deletion.inserted && _connection)
                deletion.statements = FBSQLExpression::deleteStatementsWithQualifierEntity(
                    qualifierForObject(*object->entity()->rootEntity(), *object), object->entity());
            _pendingDeletions.push_back(std::move(deletion));
        } else {
            _deletionFailed = true;
        }
    }
    if (!outermost)
        return done;
    // A cascade that failed anywhere sends none of its DELETEs.
    done = done && !_deletionFailed;
    finishDeletions(done);
    notifyObserversAboutChanges();
    return done;
}

void FBEditingContext::finishDeletions(bool succeeded)
{
    std::vector<PendingDeletion> pending;
    pending.swap(_pendingDeletions);
    _deletionFailed = false;
    if (!succeeded)
        return;
    for (const PendingDeletion &deletion : pending) {
        if (deletion.inserted) {
            _insertedObjects->removeObjectForKey(core::Id(deletion.object->globalID()));
            continue;
        }
        sendAll(deletion.statements);
        _deletedObjects->addObject(deletion.object);
    }
    // A copy: an editor may leave the context when it hears of a deletion.
    const std::vector<core::Id> editors = _editors->items();
    for (const PendingDeletion &deletion : pending)
        for (const core::Id &editor : editors)
            if (auto *e = dynamic_cast<FBEditingContextEditor *>(editor.get()))
                e->editingContextDidDeleteObject(*this, deletion.object);
}

void FBEditingContext::addDeleteRelationship(const core::Ref<FBRelationship> &relationship)
{
    _deleteRelationships.push_back(relationship);
}

void FBEditingContext::removeDeleteRelationship(const core::Ref<FBRelationship> &relationship)
{
    auto it = std::find(_deleteRelationships.begin(), _deleteRelationships.end(), relationship);
    if (it != _deleteRelationships.end())
        _deleteRelationships.erase(it);
}

FBEditingContext::DeleteRelationshipScope::DeleteRelationshipScope(
    FBEditingContext &context, core::Ref<FBRelationship> relationship)
    : _context(context), _relationship(std::move(relationship))
{
    _context.addDeleteRelationship(_relationship);
}

FBEditingContext::DeleteRelationshipScope::~DeleteRelationshipScope()
{
    _context.removeDeleteRelationship(_relationship);
}

} // namespace keelstone
