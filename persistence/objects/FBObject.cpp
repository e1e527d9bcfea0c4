/*
 * Keeps one stored object's column values and relationships in two dictionaries, fills them on
 * demand and passes its changes on to an editing context. Reads go through valueForKey, which
 * loads the row or the relationship when it is not valid. Writes go through takeValueForKey or the
 * both-sides operations: the rules are asked first, then the change is made between
 * willChangeProperty and didChangeProperty. An entity must be set before use, since nearly every
 * method consults it, while without a context values stay local and relationships start out empty.
 */
#include "FBObject.h"

#include "FBChangePropertyRule.h"
#include "FBDeleteObjectRule.h"
#include <persistence/qualifiers/FBAndQualifier.h>
#include "QualifierGeneration.h"
#include "FBRelationCarrier.h"

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/model/FrontBaseTypes.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/foundation/FBDictionaryExtension.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBBlobHandle.h>
#include <platform/dbclient/client/FBNull.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBObject, core::Object, "FBObject")
{
    // Entity actions reach it by name (the action that upgrades to a sub-entity).
    c.method("become:", &FBObject::become);
}

namespace {

const QString project = QStringLiteral("Keelstone");

// The selector is built on first use and then shared by later calls.
const core::Selector &valueForKeyAtTime()
{
    static const core::Selector s("valueForKey:atTime:");
    return s;
}

const core::Selector &setHistoryAttributeFromDic()
{
    static const core::Selector s("setHistoryAttributeFromDic:");
    return s;
}

bool isDatabaseNull(const core::Id &v)
{
    return v && dbclient::FBNull::isNull(v.get());
}

} // namespace

FBObject::FBObject()
    : _valueDic(core::MutableDictionary::with()), _relationDic(core::MutableDictionary::with())
{
}

FBObject::~FBObject() = default;

// The entity's own class is tried first. When it names none, or its instance is no FBObject, a
// plain FBObject stands in, so an entity without a special class still works.
core::Ref<FBObject> FBObject::createObjectForEntity(const core::Ref<FBEntity> &entity)
{
    if (!entity)
        return {};
    core::Class *cls = entity->objectClass();
    auto object = cls ? core::cast<FBObject>(cls->createInstance()) : nullptr;
    if (!object)
        object = core::make<FBObject>();
    if (!object->initWithEntity(entity))
        return {};
    return object;
}

// Starts the object afresh: new dictionaries, no context and every state flag cleared. With
// _isValid false, the first read after a context is attached asks that context for the row.
bool FBObject::initWithEntity(const core::Ref<FBEntity> &entity)
{
    if (!entity)
        return false;
    _entity = entity;
    _valueDic = core::MutableDictionary::with();
    _relationDic = core::MutableDictionary::with();
    _isValid = _isValidating = _untouched = _requiresRefetchAlthoughUntouched = false;
    _editingContext = nullptr;
    return true;
}

void FBObject::setEntity(const core::Ref<FBEntity> &entity)
{
    _entity = entity;
}

void FBObject::setEditingContext(const core::Ref<FBEditingContext> &context)
{
    _editingContext = context;
}

void FBObject::releaseEditingContext()
{
    _editingContext = nullptr;
}

core::Ref<FBGlobalID> FBObject::globalID()
{
    return FBGlobalID::globalIDForObject(*this);
}

core::Ref<FBObjectID> FBObject::objectID()
{
    return FBObjectID::objectIDForObject(*this);
}

// Reading goes through valueDic(), so asking for the key may itself make the context load the row.
core::Id FBObject::primaryKey()
{
    return valueDic()->objectForKey(_entity->primaryKeyAttributeName());
}

// An entity without key attributes gives nil, which FBGlobalID::globalIDForObject answers with a
// temporary ID.
core::Ref<core::Array> FBObject::primaryKeys()
{
    std::vector<core::Id> names;
    for (const QString &name : _entity->primaryKeyAttributeNames())
        names.push_back(core::str(name));
    if (names.empty())
        return {};
    return objectsForKeys(valueDic(), core::Array::with(std::move(names)));
}

// Writes straight into the dictionary: no row is loaded, no rule is asked and no change is
// announced. A nil key removes the entry.
FBObject &FBObject::setPrimaryKey(const core::Id &key)
{
    const QString name = _entity->primaryKeyAttributeName();
    if (key)
        _valueDic->setObjectForKey(key, name);
    else
        _valueDic->removeObjectForKey(QStringView(name));
    return *this;
}

bool FBObject::isInsertedObject() const
{
    return _editingContext && _editingContext->isInsertedObject(const_cast<FBObject &>(*this));
}

// Values --------------------------------------------------------------------------------

const core::Ref<core::MutableDictionary> &FBObject::valueDic()
{
    // Values are loaded on first need. _isValidating is set before the context is called, so that
    // reads of this object during loading get the dictionary as it stands instead of starting
    // another load. The flag stays up until setValuesForAttributes or setValid clears it.
    if (!_isValid && !_isValidating && _editingContext) {
        _isValidating = true;
        _editingContext->validateAttributesOfObject(*this);
    }
    return _valueDic;
}

void FBObject::setValuesForAttributes(const std::vector<core::Id> &values,
                                      const std::vector<core::Ref<FBAttribute>> &attributes)
{
    // A row arriving for an object that is already valid is ignored, so a later fetch does not
    // overwrite values changed in memory. To take a new row the object must first be invalidated.
    if (_isValid)
        return;
    // Values and attributes are paired by position; if the lists differ in length, the surplus of
    // the longer one is ignored.
    const size_t n = std::min(values.size(), attributes.size());
    for (size_t i = 0; i < n; ++i) {
        const QString &name = attributes[i]->name();
        // A database null is kept as a missing entry, and an old value under that name is removed,
        // so a reload can also clear a column.
        if (!values[i] || isDatabaseNull(values[i]))
            _valueDic->removeObjectForKey(QStringView(name));
        else
            _valueDic->setObjectForKey(values[i], name);
    }
    _isValid = true;
    _isValidating = false;
    _requiresRefetchAlthoughUntouched = false;
    // The object counts as untouched only if the context has no edits at the time of loading, or
    // if there is no context.
    if (!_editingContext || !_editingContext->isContextEdited())
        _untouched = true;
}

// A key is tried as an attribute, a relationship, a dotted path, an accessor and at last a value
// by date; the first that fits answers. Names in the model therefore win over accessors of the
// same name.
core::Id FBObject::valueForKey(const QString &key)
{
    if (key.isNull())
        return {};
    if (const core::Ref<FBAttribute> attribute = _entity->findAttributeNamed(key)) {
        // A flattened attribute has no value of its own here. Its definition is read as a key in
        // its place, which may be a path through a relationship.
        if (attribute->isFlattened())
            return valueForKey(attribute->definition());
        return storedValueOfAttribute(*attribute);
    }
    if (const core::Ref<FBRelationCarrier> carrier = relationCarrierForKey(key))
        return carrier->value();
    // The rest of the path is the intermediate value's own key: a stored object walks it
    // further, another value reads it as it reads any key.
    const qsizetype dot = key.indexOf(u'.');
    // For "customer.address.city" the dot is at 8: "customer" is read here and "address.city" is
    // passed to the result. A nil step ends the walk with nil.
    if (dot >= 0) {
        const core::Id next = valueForKey(key.left(dot));
        return next ? next->valueForKey(key.mid(dot + 1)) : core::Id();
    }
    bool found = false;
    const core::Id v = valueForKeyThroughAccessor(key, &found);
    if (found)
        return v;
    // The last resort asks a subclass that keeps dated values for the one valid now; without that
    // method the key gives nil.
    if (respondsToSelector(valueForKeyAtTime())) {
        const core::Argument args[] = {
            core::Argument(core::str(key)),
            core::Argument(core::Id(core::CalendarDate::calendarDate()))};
        return perform(valueForKeyAtTime(), args).object();
    }
    return {};
}

// A large object's handle gives way to the object's contents, read through the context's
// database channel, and then, where the attribute has a value factory, to an instance of
// its value class; the result takes the handle's place (no change is announced), so this
// runs once per load. A handle of another column type, or one that cannot be read (no
// channel), stays. Any other value is the stored one.
core::Id FBObject::storedValueOfAttribute(const FBAttribute &attribute)
{
    const core::Id stored = valueDic()->objectForKey(attribute.name());
    if (!stored || stored->classObject() != dbclient::FBBlobHandle::staticClass())
        return stored;
    core::Id value = stored;
    const FBColumnType type = FrontBaseTypes::columnTypeFor(attribute.externalType());
    if (type == FBColumnType::Clob || type == FBColumnType::Blob) {
        const core::Ref<FBDatabaseChannel> channel =
            _editingContext ? _editingContext->databaseChannel() : nullptr;
        // Nothing is stored on this path, so the handle stays and a later read with a channel can
        // still fetch the contents.
        if (!channel)
            return stored;
        value = type == FBColumnType::Clob ? core::Id(channel->readCLOB(stored))
                                           : core::Id(channel->readBLOB(stored));
        if (!value)
            return stored;
    }
    // The converter gets the contents just read, or the handle itself when the column is neither a
    // CLOB nor a BLOB. A nil answer keeps the value as it is.
    if (const core::Id made = attribute.attributeValueByConvertingAdaptorValue(value))
        value = made;
    if (value == stored)
        return stored;
    _valueDic->setObjectForKey(value, attribute.name());
    return value;
}

// Permission is asked before the key is resolved, so a refusal leaves everything unchanged. Values
// equal to the current one return early without any notice, which keeps the context from recording
// an edit that changes nothing.
void FBObject::takeValueForKey(const core::Id &value, const QString &key)
{
    if (key.isNull() || !shouldChangeProperty(key))
        return;
    if (const core::Ref<FBAttribute> attribute = _entity->findAttributeNamed(key)) {
        if (attribute->isFlattened()) {
            // The definition goes through this method again, so the rules are also asked about the
            // property that really takes the value.
            takeValueForKey(value, attribute->definition());
            return;
        }
        // The old value is read and compared before willChangeProperty, because that call may
        // discard the loaded row.
        const core::Id current = valueDic()->objectForKey(key);
        if ((!value && !current) || (current && current->isEqual(value.get())))
            return;
        willChangeProperty(key);
        // Fetched anew: the change notice may have had the row read again.
        if (value)
            valueDic()->setObjectForKey(value, key);
        else
            valueDic()->removeObjectForKey(QStringView(key));
        didChangeProperty(key);
        return;
    }
    if (const core::Ref<FBRelationCarrier> carrier = relationCarrierForKey(key)) {
        // To-many relationships change through the both-sides operations only.
        if (carrier->isToMany())
            return;
        // The carrier takes any value; only a stored object joins the context.
        auto destination = core::cast<FBObject>(value);
        const core::Id current = carrier->value();
        if ((!value && !current) || (current && current->isEqual(value.get())))
            return;
        const core::Ref<FBRelationship> relationship = _entity->findRelationshipNamed(key);
        willChangeProperty(key);
        carrier->setValue(value);
        // A destination without a context would otherwise be linked but unknown to the context.
        if (destination && _editingContext)
            _editingContext->insertObject(destination);
        // Keeps the foreign key in step with the link. If source attribute "customerID" refers to
        // "id", assigning a customer with id 7 also sets customerID to 7, and assigning nil clears
        // it. The inner call checks and announces that attribute's change separately, inside the
        // relationship's own pair of notices.
        if (const core::Ref<FBAttribute> source = relationship->sourceAttribute()) {
            const QString destinationName = relationship->destinationAttribute()->name();
            takeValueForKey(value ? value->valueForKey(destinationName) : core::Id(),
                            source->name());
        }
        didChangeProperty(key);
        return;
    }
    // Writing tries the accessor before the dotted path, the reverse of the order in valueForKey.
    if (takeValueForKeyThroughAccessor(value, key))
        return;
    const qsizetype dot = key.indexOf(u'.');
    if (dot >= 0) {
        // If the first step of the path is nil, the value is dropped without a message; no
        // intermediate object is created here.
        if (const core::Id next = valueForKey(key.left(dot)))
            next->takeValueForKey(value, key.mid(dot + 1));
        return;
    }
    if (respondsToSelector(setHistoryAttributeFromDic())) {
        auto entry = core::MutableDictionary::with(
            {{QStringLiteral("key"), core::str(key)},
             {QStringLiteral("date"), core::CalendarDate::calendarDate()}});
        // Clearing a dated value sends an entry with key and date but no "value", so the receiver
        // must take a missing "value" as nil.
        if (value)
            entry->setObjectForKey(value, QStringLiteral("value"));
        const core::Argument args[] = {core::Argument(core::Id(entry))};
        perform(setHistoryAttributeFromDic(), args);
    }
}

void FBObject::takeValuesFromDic(const core::Ref<core::Dictionary> &values)
{
    if (!values)
        return;
    // Each entry passes through the normal write, with its rules and notices; a refused key does
    // not stop the remaining ones.
    for (const auto &e : *values)
        takeValueForKey(e.value, core::textOf(e.key));
}

core::Ref<core::Dictionary> FBObject::keyValueDic()
{
    auto out = core::MutableDictionary::with();
    // This reads through valueForKey, so flattened attributes are included and large objects are
    // loaded when a channel is there. Nil and database nulls are left out.
    for (const core::Ref<FBAttribute> &attribute : _entity->attributes()) {
        const core::Id v = valueForKey(attribute->name());
        if (v && !isDatabaseNull(v))
            out->setObjectForKey(v, attribute->name());
    }
    return out;
}

// The rows the context writes come from here: a column takes the stored value, also where a
// subclass answers valueForKey with something else for display (a chapter's fixed title).
core::Ref<core::Dictionary> FBObject::keyValueDicForKeys(const QStringList &keys)
{
    auto out = core::MutableDictionary::with();
    for (const QString &key : keys) {
        const core::Ref<FBAttribute> attribute = _entity->findAttributeNamed(key);
        // Flattened attributes, relationships and other keys have no stored column value under
        // that name and take the general way. A key whose value is nil is missing from the result.
        const core::Id v = attribute && !attribute->isFlattened()
                               ? storedValueOfAttribute(*attribute)
                               : valueForKey(key);
        if (v)
            out->setObjectForKey(v, key);
    }
    return out;
}

core::Ref<core::Array>
FBObject::valuesForDetailKeyAdditionalQualifier(const QString &relationshipName,
                                                const core::Ref<FBQualifier> &qualifier)
{
    // The result is an empty array, not nil, when the relationship is unknown, there is no context
    // or no qualifier can be made for this object.
    const core::Ref<FBRelationship> relationship = _entity->relationshipNamed(relationshipName);
    if (!relationship || !_editingContext)
        return core::Array::with({});
    const core::Ref<FBQualifier> destination = destinationQualififerForObject(*relationship, *this);
    if (!destination)
        return core::Array::with({});
    // The fetch goes directly to the context and leaves the relationship's carrier alone, so the
    // narrowed result does not replace the full list of members.
    return _editingContext->objectsWithFetchSpecification(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            relationship->destinationEntity()->name(),
            FBAndQualifier::qualifierWithQualifierArray({destination, qualifier}), {}));
}

// Faults and life cycle --------------------------------------------------------------------

void FBObject::awakeFromFetchInEditingContext(const core::Ref<FBEditingContext> &context)
{
    // A fetched object is only attached to its context. Its mandatory destinations are dealt with
    // when the relationship is first read, so fetching many rows does not touch their
    // relationships here.
    setEditingContext(context);
}

void FBObject::awakeFromInsertionInEditingContext(const core::Ref<FBEditingContext> &context)
{
    awakeInEditingContext(context);
}

void FBObject::awakeInEditingContext(const core::Ref<FBEditingContext> &context)
{
    // The context must be in place before the loop, because both looking up a destination and
    // inserting a new one go through it.
    setEditingContext(context);
    // A new object gets its mandatory to-one destinations at once. Each relationship is read
    // first, so that a destination already there is kept.
    for (const core::Ref<FBRelationship> &r : _entity->allRelationships())
        if (!r->isToMany() && r->isMandatory() && !valueForKey(r->name()))
            createDestinationObjectForRelationship(r);
}

void FBObject::setValid()
{
    _isValid = true;
    _isValidating = false;
}

void FBObject::invalidate()
{
    // The carriers stay in the dictionary and are only told to become invalid. The cast is
    // unchecked, so nothing but carriers may ever be put into _relationDic.
    for (const auto &e : *_relationDic)
        static_cast<FBRelationCarrier &>(*e.value).invalidate();
    // The old values stay in the dictionary; with a context, the next call of valueDic() asks for
    // the row again.
    _isValid = false;
}

// Relationships ----------------------------------------------------------------------------

core::Ref<FBRelationCarrier> FBObject::relationCarrierForKey(const QString &key, bool validate)
{
    // A carrier is made the first time its relationship is asked for and then reused. With
    // validate false it is returned as it is, without a fetch, for callers that are about to
    // supply the value themselves.
    auto carrier = core::cast<FBRelationCarrier>(_relationDic->objectForKey(key));
    core::Ref<FBRelationship> relationship;
    if (!carrier) {
        relationship = _entity->findRelationshipNamed(key);
        if (!relationship)
            return {};
        carrier = core::make<FBRelationCarrier>(relationship->isToMany());
        _relationDic->setObjectForKey(carrier, relationship->name());
    }
    if (!validate || carrier->isValid())
        return carrier;
    if (!relationship)
        relationship = _entity->findRelationshipNamed(key);
    // The empty array is the result for an object without a context or without a usable qualifier,
    // so the carrier is filled in these cases too.
    core::Ref<core::Array> found = core::Array::with({});
    if (_editingContext) {
        core::Ref<FBFetchSpecification> fetchSpecification;
        if (const core::Ref<FBQualifier> q = destinationQualififerForObject(*relationship, *this))
            fetchSpecification =
                FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
                    relationship->destinationEntity()->name(), q, {});
        if (fetchSpecification)
            found = _editingContext->objectsWithFetchSpecification(fetchSpecification);
    }
    // Only a to-many relationship with an inverse passes a back key; otherwise the carrier gets a
    // null text.
    QString backKey;
    if (relationship->isToMany())
        if (const core::Ref<FBRelationship> inverse = relationship->inverseRelationship())
            backKey = inverse->name();
    carrier->setFetchResultOwnerBackKey(found, *this, backKey);
    // The carrier has to be filled before this call, because creating the destination comes back
    // to this method through takeValueForKey.
    if (!relationship->isToMany() && relationship->isMandatory() && !carrier->value())
        createDestinationObjectForRelationship(relationship);
    return carrier;
}

void FBObject::validateRelationCarrierForKeyWithValue(const QString &key, const core::Id &value)
{
    // Puts in a value that is already known, without fetching, asking rules or announcing a
    // change. An unknown key does nothing.
    if (const core::Ref<FBRelationCarrier> carrier = relationCarrierForKey(key, false))
        carrier->setValue(value);
}

void FBObject::createDestinationObjectForRelationship(const core::Ref<FBRelationship> &relationship)
{
    if (!relationship || relationship->isToMany() || !relationship->destinationEntity())
        return;
    const core::Ref<FBEntity> &destinationEntity = relationship->destinationEntity();
    const core::Ref<FBObject> destination = createObjectForEntity(destinationEntity);
    if (!destination)
        return;
    const core::Ref<FBAttribute> source = relationship->sourceAttribute();
    // When the source attribute is this object's primary key, both objects share one key: with key
    // 42 here, the new destination gets 42 too. It is set before the insertion and the linking,
    // since linking copies the destination's key back into the source attribute.
    if (source && source->isPrimaryKey())
        destination->takeValueForKey(primaryKey(), destinationEntity->primaryKeyAttributeName());
    if (_editingContext)
        _editingContext->insertObject(destination);
    takeValueForKey(destination, relationship->name());
}

// Change protocol --------------------------------------------------------------------------

std::vector<core::Ref<FBChangePropertyRule>> FBObject::changePropertyRules() const
{
    // The base class has no rules, so changes are limited only by the context; subclasses supply
    // theirs in order of precedence.
    return {};
}

bool FBObject::shouldChangeProperty(const QString &name)
{
    // This test comes first so that changes made while the context deletes are stopped neither by
    // disabled updates nor by a rule.
    if (_editingContext && _editingContext->isDeleting())
        return true;
    if (_editingContext && !_editingContext->isUpdateEnabled())
        return false;
    for (const core::Ref<FBChangePropertyRule> &rule : changePropertyRules()) {
        QString message;
        // The first rule that decides ends the search. A rule allowing "note" placed before a
        // general refusal therefore exempts "note", while in the reverse order it would have no
        // effect. A null message means allowed.
        if (rule->leaveForPropertyNameObjectMessage(name, *this, &message)) {
            if (message.isNull())
                return true;
            FBErrorManager::outputMessage(message);
            return false;
        }
    }
    return true;
}

void FBObject::willChangeProperty(const QString &name)
{
    // Only attributes need the fresh row, so changing a relationship does not trigger this.
    // Clearing _untouched first makes it happen once, not again for each further change.
    if (_untouched && _requiresRefetchAlthoughUntouched && _entity->findAttributeNamed(name)) {
        // The first change after a transaction ended works on the row as it now stands.
        _untouched = false;
        invalidateValueDic();
    }
    if (_editingContext)
        _editingContext->objectWillChangeProperty(*this, name);
}

void FBObject::didChangeProperty(const QString &name)
{
    // The context is told before the notification goes out, so observers find it already informed
    // of the change.
    if (_editingContext)
        _editingContext->objectDidChangeProperty(*this, name);
    core::NotificationCenter::defaultCenter()->postNotificationNameObjectUserInfo(
        QStringLiteral("FBObjectDidChangeNotification"), core::Id(this),
        core::Dictionary::with({{QStringLiteral("propertyName"), core::str(name)}}));
}

// Both sides ---------------------------------------------------------------------------------

bool FBObject::addObjectToBothSidesOfRelationshipWithKey(const core::Ref<FBObject> &object,
                                                         const QString &key)
{
    const core::Ref<FBRelationship> relationship = _entity->findRelationshipNamed(key);
    // Nil is accepted for a to-one relationship, where it clears the link, but there is nothing to
    // add to a to-many one.
    if (!relationship || (!object && relationship->isToMany()))
        return false;
    if (!shouldChangeProperty(key))
        return false;
    // A to-one relationship takes the object, or is cleared by nil.
    if (!relationship->isToMany()) {
        takeValueForKey(object, key);
        return true;
    }
    const core::Ref<FBRelationCarrier> carrier = relationCarrierForKey(key);
    // An object that is already a member is not added twice; the answer is false and nothing
    // changes.
    if (carrier->containsObject(object))
        return false;
    const core::Ref<FBRelationship> inverse = relationship->anyInverseRelationship();
    if (inverse && !inverse->isToMany()) {
        // The other side is asked before either side is altered, so its refusal leaves both as
        // they were. A to-many inverse is not updated here.
        if (!object->shouldChangeProperty(inverse->name()))
            return false;
        object->takeValueForKey(core::Id(this), inverse->name());
    }
    willChangeProperty(key);
    carrier->addObject(object);
    // A flattened relationship has the context record the new pair as well, since changing the
    // carrier affects only this object's list.
    if (relationship->isFlattened() && _editingContext)
        _editingContext->addObjectToFlattenedRelationshipWithKeyTarget(object, key, *this);
    didChangeProperty(key);
    return _editingContext ? _editingContext->insertObject(object) : true;
}

bool FBObject::addObjectsToBothSidesOfRelationshipWithKey(const core::Ref<core::Array> &objects,
                                                          const QString &key)
{
    if (!objects)
        return true;
    // A copy: adding may change the array given (a relationship's own value).
    const std::vector<core::Id> items = objects->items();
    // Stops at the first object that cannot be added; those added before it stay.
    for (const core::Id &o : items)
        if (!addObjectToBothSidesOfRelationshipWithKey(core::cast<FBObject>(o), key))
            return false;
    return true;
}

bool FBObject::removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(
    const core::Ref<FBObject> &object, const QString &key, bool preventDeletion)
{
    if (!object)
        return false;
    const core::Ref<FBRelationship> relationship = _entity->findRelationshipNamed(key);
    if (!relationship)
        return false;
    const core::Ref<FBRelationship> inverse = relationship->anyInverseRelationship();
    if (!shouldChangeProperty(key))
        return false;
    const core::Ref<FBRelationCarrier> carrier = relationCarrierForKey(key);
    // Removing what is not there must not unlink or delete an object that belongs
    // elsewhere.
    if (relationship->isToMany() && !carrier->containsObject(object))
        return false;
    // An owned destination is deleted rather than merely unlinked, unless the caller prevents it
    // or there is no context to delete it. In those cases a to-one inverse is cleared instead, so
    // at most one of the two flags is true.
    const bool deleting = !preventDeletion && relationship->ownsDestination() && _editingContext;
    const bool clearsInverse = !deleting && inverse && !inverse->isToMany();
    if (clearsInverse && !object->shouldChangeProperty(inverse->name()))
        return false;
    if (deleting) {
        // The context is asked whether the deletion is possible before anything is changed. A
        // refusal shows its message and leaves the relationship intact, as the rule checks above
        // do.
        const QString message = _editingContext->messageForDeletingObject(object);
        if (!message.isNull()) {
            FBErrorManager::outputMessage(message);
            return false;
        }
    }
    willChangeProperty(key);
    if (relationship->isFlattened() && _editingContext)
        _editingContext->removeObjectFromFlattenedRelationshipWithKeyTarget(object, key, *this);
    // The object leaves the carrier before it is deleted or its inverse is cleared, so this
    // relationship no longer lists it during those steps.
    carrier->removeObject(object);
    bool done = true;
    if (deleting) {
        // The deletion must not come back to the receiver through the inverse.
        FBEditingContext::DeleteRelationshipScope walking(*_editingContext, relationship);
        // The scope object above must live through this call; it ends with the block.
        done = _editingContext->deleteObject(object);
    } else if (clearsInverse) {
        object->takeValueForKey({}, inverse->name());
    }
    didChangeProperty(key);
    return done;
}

bool FBObject::removeObjectFromBothSidesOfRelationshipWithKey(const core::Ref<FBObject> &object,
                                                              const QString &key)
{
    return removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(object, key, false);
}

bool FBObject::removeObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(
    const core::Ref<core::Array> &objects, const QString &key, bool preventDeletion)
{
    if (!objects)
        return true;
    // The copy matters because the array may be the relationship's own value, which shrinks with
    // each removal while the loop runs.
    const std::vector<core::Id> items = objects->items();
    for (const core::Id &o : items)
        if (!removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(core::cast<FBObject>(o),
                                                                           key, preventDeletion))
            return false;
    return true;
}

bool FBObject::removeObjectsFromBothSidesOfRelationshipWithKey(
    const core::Ref<core::Array> &objects, const QString &key)
{
    return removeObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(objects, key, false);
}

// For a to-one relationship the value is a single object and no array, so the cast gives nil,
// nothing is removed and the answer is still true.
bool FBObject::removeAllObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(
    const QString &key, bool preventDeletion)
{
    return removeObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(
        core::cast<core::Array>(valueForKey(key)), key, preventDeletion);
}

namespace {

// The relationship's current members less those that stay; nil when an addition failed.
core::Ref<core::MutableArray> replaceMembers(FBObject &self, const core::Ref<core::Array> &objects,
                                             const QString &key)
{
    // The members are copied first, because additions change the relationship's own list. With
    // members A, B, C and new objects B, D, B is struck from the copy and D is added to the
    // relationship, which leaves A and C for the caller to remove.
    auto current = core::cast<core::Array>(self.valueForKey(key));
    auto working = core::MutableArray::with(current ? current->items() : std::vector<core::Id>{});
    // Without new objects every current member is left over, so setting nil empties the
    // relationship.
    if (!objects)
        return working;
    for (const core::Id &x : objects->items()) {
        if (!working->containsObject(x) &&
            !self.addObjectToBothSidesOfRelationshipWithKey(core::cast<FBObject>(x), key))
            return {};
        working->removeObject(x);
    }
    return working;
}

} // namespace

bool FBObject::setObjectsForRelationshipWithKeyRemovedObjects(const core::Ref<core::Array> &objects,
                                                              const QString &key,
                                                              core::Ref<core::Array> *removed)
{
    const core::Ref<core::MutableArray> dropped = replaceMembers(*this, objects, key);
    if (!dropped)
        return false;
    // Deletion is prevented here even for owned destinations, because the dropped objects are
    // handed to the caller, who may still use them.
    const bool done =
        removeObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(dropped, key, true);
    // The list is handed over even if a removal was refused, so it names the objects meant to go
    // and not only those that went. After a failed addition it is not written at all.
    if (removed)
        *removed = dropped;
    return done;
}

bool FBObject::setObjectsForRelationshipWithKey(const core::Ref<core::Array> &objects,
                                                const QString &key)
{
    const core::Ref<core::MutableArray> dropped = replaceMembers(*this, objects, key);
    if (!dropped)
        return false;
    // Unlike the form that reports the removed objects, this one deletes dropped members that the
    // relationship owns.
    return removeObjectsFromBothSidesOfRelationshipWithKey(dropped, key);
}

// Rules, validation and roles ------------------------------------------------------------

std::vector<core::Ref<FBDeleteObjectRule>> FBObject::deleteObjectRules() const
{
    return {};
}

// The refusal is returned as an exception object and not raised; nil means the object may be
// deleted. As with property changes, the first rule that decides ends the search, whether it
// allows or refuses.
core::Ref<core::Exception> FBObject::validateForDelete()
{
    // As for the context's own check: what was inserted in this transaction may go again.
    if (_editingContext && !_editingContext->isDeleteEnabled() && !isInsertedObject())
        return core::make<core::Exception>(core::InternalInconsistencyException,
                                           FBErrorManager::messageForErrorCodeProject(1, project));
    for (const core::Ref<FBDeleteObjectRule> &rule : deleteObjectRules()) {
        QString message;
        if (rule->leaveWithObjectMessage(*this, &message)) {
            if (message.isNull())
                return {};
            return core::make<core::Exception>(core::InternalInconsistencyException, message);
        }
    }
    return {};
}

void FBObject::become(const QString &entityName)
{
    // Only a name among the entity's listed sub-entities has an effect, and the conversion itself
    // is the context's work. Another name, or an object without a context, changes nothing and
    // reports nothing.
    for (const core::Ref<FBEntity> &sub : _entity->subEntities()) {
        if (sub->name() == entityName) {
            if (_editingContext)
                _editingContext->upgradeObjectToEntity(*this, sub);
            return;
        }
    }
}

// This and the two setters below only pass the value to the context. Nothing is remembered in the
// object, so a call made before a context is attached has no effect.
void FBObject::setRLPPrivileges(std::uint32_t privileges)
{
    if (_editingContext)
        _editingContext->setPrivilegesForObject(privileges, *this);
}

void FBObject::setRLPOwner(const QString &owner)
{
    if (_editingContext)
        _editingContext->setOwnerForObject(owner, *this);
}

void FBObject::setRLPGroup(const QString &group)
{
    if (_editingContext)
        _editingContext->setGroupForObject(group, *this);
}

} // namespace keelstone
