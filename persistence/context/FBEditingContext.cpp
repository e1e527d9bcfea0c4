#include "FBEditingContext.h"

#include "FBEntityManager.h"
#include "FBFetchSpecification.h"
#include "FBGlobalID.h"
#include "FBObjectID.h"

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/FBQualifier.h>
#include <persistence/objects/QualifierGeneration.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Format.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace keelstone {

CORE_DEFINE_CLASS(FBEditingContext, core::Object, "FBEditingContext") {}

namespace {

const QString project = QStringLiteral("Keelstone");

} // namespace

FBEditingContext::FBEditingContext(const core::Ref<FBModel> &model) : _model(model) {}

FBEditingContext::~FBEditingContext() = default;

core::Ref<FBEditingContext>
FBEditingContext::createEditingContextForModel(const core::Ref<FBModel> &model)
{
    if (!model)
        return {};
    return core::make<FBEditingContext>(model);
}

void FBEditingContext::shutdown()
{
    // Inserted objects hold the context as registered ones do; none may keep reaching it.
    for (const auto &entries : {_objectDic->entries(), _insertedObjects->entries()})
        for (const auto &e : entries)
            static_cast<FBObject &>(*e.value).releaseEditingContext();
    _objectDic->removeAllObjects();
    _insertedObjects->removeAllObjects();
    _updatedObjects->removeAllObjects();
    _upgradedObjects->removeAllObjects();
    _deletedObjects->removeAllObjects();
    _flattenedModifications->removeAllObjects();
}

void FBEditingContext::recordObject(const core::Ref<FBObject> &object)
{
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
    const QString name =
        FBEntityManager::manager()->entityNameForIdentifier(globalID->identifier());
    const core::Ref<FBEntity> entity =
        _model && !name.isNull() ? _model->entityNamed(name) : nullptr;
    if (!entity)
        return {};
    const auto found = objectsWithFetchSpecification(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            name, qualifierForGlobalID(*entity, *globalID), {}));
    return found && found->count() == 1 ? core::cast<FBObject>(found->objectAtIndex(0)) : nullptr;
}

core::Ref<FBObject> FBEditingContext::objectForObjectID(const core::Ref<FBObjectID> &objectID)
{
    if (!objectID || !_model)
        return {};
    const QString host = _model->host();
    const QString database = _model->databaseOrPort();
    if (host.isNull() || database.isNull() || objectID->host() != host ||
        objectID->database() != database)
        return {};
    return objectForGlobalID(objectID);
}

core::Ref<core::Array>
FBEditingContext::objectsWithFetchSpecification(const core::Ref<FBFetchSpecification> &)
{
    return core::Array::with({});
}

void FBEditingContext::validateAttributesOfObject(FBObject &) {}

bool FBEditingContext::hasChanges() const
{
    return hasInsertedObjects() || hasUpdatedObjects() || hasDeletedObjects();
}

bool FBEditingContext::isInsertedObject(FBObject &object)
{
    return bool(_insertedObjects->objectForKey(core::Id(object.globalID())));
}

void FBEditingContext::notifyObserversAboutChanges()
{
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        QStringLiteral("ModelryChangedInStoreNotification"), core::Id(this));
}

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

void FBEditingContext::rowRolesChanged(FBObject &object)
{
    suppressAutoRollbackAtEndOfEventLoop();
    if (auto extra = core::cast<FBObject>(object.valueForKey(QStringLiteral("extra"))))
        extra->invalidate();
    notifyObserversAboutChanges();
}

void FBEditingContext::setPrivilegesForObject(std::uint32_t, FBObject &object)
{
    rowRolesChanged(object);
}

void FBEditingContext::setOwnerForObject(const QString &, FBObject &object)
{
    rowRolesChanged(object);
}

void FBEditingContext::setGroupForObject(const QString &, FBObject &object)
{
    rowRolesChanged(object);
}

bool FBEditingContext::shouldDeleteObject(FBObject &object)
{
    if (!isDeleteEnabled() && !isInsertedObject(object))
        return false;
    return object.shouldDelete();
}

QString FBEditingContext::messageForDeletingObject(const core::Ref<FBObject> &object)
{
    if (!object)
        return {};
    if (!shouldDeleteObject(*object))
        return FBErrorManager::messageForErrorCodeProject(1, project);
    if (_deletedObjects->indexOfObjectIdenticalTo(object) >= 0)
        return {};
    if (object->editingContext().get() != this)
        return core::format(QStringLiteral("%@ does not know %@"), core::Id(this), object);
    suppressAutoRollbackAtEndOfEventLoop();
    if (const core::Ref<core::Exception> refusal = object->validateForDelete())
        return refusal->description();
    return {};
}

bool FBEditingContext::deleteObject(const core::Ref<FBObject> &object)
{
    const QString message = messageForDeletingObject(object);
    if (!message.isNull()) {
        FBErrorManager::outputMessage(message);
        return false;
    }
    if (!object)
        return false;
    if (_deletedObjects->indexOfObjectIdenticalTo(object) >= 0)
        return true;
    setDeleting(true);
    const core::Id globalID(object->globalID());
    _upgradedObjects->removeObjectForKey(globalID);
    suppressAutoRollbackAtEndOfEventLoop();
    if (_insertedObjects->objectForKey(globalID))
        _insertedObjects->removeObjectForKey(globalID);
    else
        _deletedObjects->addObject(object);
    setDeleting(false);
    if (!isDeleting())
        notifyObserversAboutChanges();
    return true;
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

} // namespace keelstone
