#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Object.h>

#include <QStringList>

#include <cstdint>
#include <vector>

namespace keelstone {

class FBAttribute;
class FBChangePropertyRule;
class FBDeleteObjectRule;
class FBEditingContext;
class FBEntity;
class FBGlobalID;
class FBObjectID;
class FBQualifier;
class FBRelationCarrier;
class FBRelationship;

// One row of an entity, registered in at most one editing context. Attribute values live in
// the value dictionary (a missing key is NULL; the database's null marker is never kept),
// filled from the context on first use when they are not valid; each relationship's value
// lives in a relation carrier, fetched on first use. Every property is read and written by
// valueForKey and takeValueForKey, which accept dotted paths through to-one relationships
// (a nil step reads nil and writes nothing); every change passes shouldChangeProperty,
// willChangeProperty and didChangeProperty, which tell the context and post
// "FBObjectDidChangeNotification" (user info "propertyName"). Relationships are linked and
// unlinked on both sides by the both-sides operations.
//
// Keys reach attributes, relationships and the operations a subclass registers as
// accessors ("title") and setters ("setTitle:"); a key naming none of them reads nil and
// writes nothing. Stored objects are equal only to themselves. The object holds its context
// and its context holds it; the context breaks the cycle (releaseEditingContext).
//
// Subclasses are made by the entity's class name; they extend initWithEntity,
// awakeFromFetchInEditingContext, awakeFromInsertionInEditingContext and invalidate by
// calling the base first, and refuse a save by answering an exception from validateForSave.
class KEELSTONE_EXPORT FBObject : public core::Object
{
    CORE_OBJECT(FBObject)
public:
    FBObject();
    ~FBObject() override;

    // A new object of the entity's class (FBObject when the entity names no registered
    // stored-object class), made with initWithEntity; nil for a nil entity.
    static core::Ref<FBObject> createObjectForEntity(const core::Ref<FBEntity> &entity);
    // Holds the entity and starts empty, not valid, without context. NO for a nil entity.
    virtual bool initWithEntity(const core::Ref<FBEntity> &entity);

    [[nodiscard]] const core::Ref<FBEntity> &entity() const { return _entity; }
    void setEntity(const core::Ref<FBEntity> &entity);
    [[nodiscard]] const core::Ref<FBEditingContext> &editingContext() const
    {
        return _editingContext;
    }
    void setEditingContext(const core::Ref<FBEditingContext> &context);
    void releaseEditingContext();

    [[nodiscard]] core::Ref<FBGlobalID> globalID();
    // nil while the object lacks a primary key.
    [[nodiscard]] core::Ref<FBObjectID> objectID();
    [[nodiscard]] core::Id primaryKey();
    // The values of all key attributes in key order; nil when one is missing.
    [[nodiscard]] core::Ref<core::Array> primaryKeys();
    // Stores the key value directly, without the change protocol.
    FBObject &setPrimaryKey(const core::Id &key);
    [[nodiscard]] bool isInsertedObject() const;

    // Values.
    core::Id valueForKey(const QString &key) override;
    void takeValueForKey(const core::Id &value, const QString &key) override;
    // Stored objects resolve paths themselves.
    core::Id valueForKeyPath(const QString &path) override { return valueForKey(path); }
    void takeValueForKeyPath(const core::Id &value, const QString &path) override
    {
        takeValueForKey(value, path);
    }
    void takeValuesFromDic(const core::Ref<core::Dictionary> &values);
    // The value dictionary, loaded first when it is not valid.
    [[nodiscard]] const core::Ref<core::MutableDictionary> &valueDic();
    // Delivers a row (ignored while valid): each value under its attribute's name, the
    // database's null removing the name instead.
    void setValuesForAttributes(const std::vector<core::Id> &values,
                                const std::vector<core::Ref<FBAttribute>> &attributes);
    // The values of the entity's attributes, missing ones (and the database's null) left out.
    [[nodiscard]] core::Ref<core::Dictionary> keyValueDic();
    // The values under the keys, an attribute's as stored (whatever valueForKey of a subclass
    // answers); missing ones are left out.
    [[nodiscard]] core::Ref<core::Dictionary> keyValueDicForKeys(const QStringList &keys);
    // The destinations of the own relationship named, fetched anew, that also satisfy the
    // extra qualifier; empty when the relationship can ask for none.
    [[nodiscard]] core::Ref<core::Array>
    valuesForDetailKeyAdditionalQualifier(const QString &relationshipName,
                                          const core::Ref<FBQualifier> &qualifier);

    // Faults and life cycle; the editing context calls these.
    virtual void awakeFromFetchInEditingContext(const core::Ref<FBEditingContext> &context);
    virtual void awakeFromInsertionInEditingContext(const core::Ref<FBEditingContext> &context);
    // Sets the context and makes every missing mandatory to-one destination.
    void awakeInEditingContext(const core::Ref<FBEditingContext> &context);
    void setValid();
    [[nodiscard]] bool isValid() const { return _isValid; }
    [[nodiscard]] bool isValidating() const { return _isValidating; }
    // Values and relationships are read again on next use.
    virtual void invalidate();
    void invalidateValueDic() { _isValid = false; }
    void transactionDidEnd() { _requiresRefetchAlthoughUntouched = true; }

    // Relationships.
    [[nodiscard]] core::Ref<FBRelationCarrier> relationCarrierForKey(const QString &key,
                                                                     bool validate = true);
    // Finds or makes the carrier (no fetch) and gives it the value.
    void validateRelationCarrierForKeyWithValue(const QString &key, const core::Id &value);
    void createDestinationObjectForRelationship(const core::Ref<FBRelationship> &relationship);

    // Change protocol.
    [[nodiscard]] bool shouldChangeProperty(const QString &name);
    void willChangeProperty(const QString &name);
    void didChangeProperty(const QString &name);
    // Asked in order by shouldChangeProperty; none in the base.
    [[nodiscard]] virtual std::vector<core::Ref<FBChangePropertyRule>> changePropertyRules() const;

    // Both sides of a relationship; each answers YES when done. A to-one relationship only
    // changes the receiver's side; a to-many one also sets (or clears) a to-one inverse on
    // the destination, and the destination is inserted into the receiver's context.
    bool addObjectToBothSidesOfRelationshipWithKey(const core::Ref<FBObject> &object,
                                                   const QString &key);
    // Stops at the first NO; earlier elements stay added.
    bool addObjectsToBothSidesOfRelationshipWithKey(const core::Ref<core::Array> &objects,
                                                    const QString &key);
    // Unlinks the object; a destination the relationship owns is deleted unless
    // preventDeletion. An object that is not a member of a to-many relationship is left
    // alone (NO); from a to-one relationship the value is removed, whatever it is. Answers
    // the deletion's answer when it deleted.
    bool removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(
        const core::Ref<FBObject> &object, const QString &key, bool preventDeletion);
    bool removeObjectFromBothSidesOfRelationshipWithKey(const core::Ref<FBObject> &object,
                                                        const QString &key);
    bool removeObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(
        const core::Ref<core::Array> &objects, const QString &key, bool preventDeletion);
    bool removeObjectsFromBothSidesOfRelationshipWithKey(const core::Ref<core::Array> &objects,
                                                         const QString &key);
    bool removeAllObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(const QString &key,
                                                                           bool preventDeletion);
    // Makes the to-many relationship hold exactly the objects. This form only unlinks the
    // members it drops, hands them back in `removed` and answers the unlinking's answer.
    bool setObjectsForRelationshipWithKeyRemovedObjects(const core::Ref<core::Array> &objects,
                                                        const QString &key,
                                                        core::Ref<core::Array> *removed);
    // This form removes dropped members as removal does (owned ones are deleted).
    bool setObjectsForRelationshipWithKey(const core::Ref<core::Array> &objects,
                                          const QString &key);

    // Rules, validation and the row's roles.
    [[nodiscard]] virtual std::vector<core::Ref<FBDeleteObjectRule>> deleteObjectRules() const;
    [[nodiscard]] virtual bool shouldDelete() { return true; }
    // nil, or the exception that refuses the save.
    [[nodiscard]] virtual core::Ref<core::Exception> validateForSave() { return {}; }
    // nil, or the exception (not raised) that refuses the deletion: Keelstone's message 1 in
    // a context that may not delete (unless the object was inserted there), else the message
    // of the first deciding delete rule.
    [[nodiscard]] core::Ref<core::Exception> validateForDelete();
    // Marks the object to gain the rows of the direct sub-entity of that name.
    void become(const QString &entityName);
    // Change the row's privileges, owner and group through the context, at once.
    void setRLPPrivileges(std::uint32_t privileges);
    void setRLPOwner(const QString &owner);
    void setRLPGroup(const QString &group);

private:
    core::Id storedValueOfAttribute(const FBAttribute &attribute);

    core::Ref<FBEditingContext> _editingContext;
    bool _isValid = false;
    bool _isValidating = false;
    bool _untouched = false;
    bool _requiresRefetchAlthoughUntouched = false;
    core::Ref<FBEntity> _entity;
    core::Ref<core::MutableDictionary> _valueDic;
    core::Ref<core::MutableDictionary> _relationDic;
};

} // namespace keelstone
