#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QStringList>

#include <vector>

namespace keelstone {

class FBAction;
class FBAttribute;
class FBModel;
class FBRelationship;
class FBValue;

// One kind of stored object: its class name, its table, its attributes, relationships,
// actions and derived values, its primary key and its place in an inheritance tree.
// Owns its property tables and its sub-entities; the model and parent back references
// are cleared by their owners. Tables answer their entries in the order they were added.
// Adding a property whose name is taken raises the internal-inconsistency exception with
// the localized "PropertyExistsMessage" or "RelationshipExistsMessage" and changes nothing.
class KEELSTONE_EXPORT FBEntity : public core::Object, public core::Coding
{
    CORE_OBJECT(FBEntity)
public:
    FBEntity();
    ~FBEntity() override;

    [[nodiscard]] const QString &name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    // The name of the stored-object class made for rows of this entity.
    [[nodiscard]] const QString &className() const { return _className; }
    void setClassName(const QString &name) { _className = name; }
    [[nodiscard]] const QString &externalName() const { return _externalName; }
    void setExternalName(const QString &name) { _externalName = name; }
    [[nodiscard]] FBModel *model() const { return _model; }
    void setModel(FBModel *model) { _model = model; }

    // Attributes.
    void addAttribute(const core::Ref<FBAttribute> &attribute);
    // The attribute keeps its entity reference.
    void removeAttribute(const core::Ref<FBAttribute> &attribute);
    [[nodiscard]] core::Ref<FBAttribute> attributeNamed(const QString &name) const;
    // Own attributes that are not flattened.
    [[nodiscard]] std::vector<core::Ref<FBAttribute>> attributes() const;
    [[nodiscard]] std::vector<core::Ref<FBAttribute>> attributesIncludingFlattened() const;
    [[nodiscard]] QStringList attributeNames() const;
    // The columns of a row over every inheritance level, key attributes first.
    [[nodiscard]] std::vector<core::Ref<FBAttribute>> allAttributes() const;
    [[nodiscard]] core::Ref<FBAttribute> attributeForDefinition(const QString &definition) const;
    [[nodiscard]] core::Ref<FBAttribute> findAttributeNamed(const QString &name,
                                                            bool allowPaths = false,
                                                            bool searchInSubEntities = false) const;

    // Relationships.
    void addRelationship(const core::Ref<FBRelationship> &relationship);
    void removeRelationship(const core::Ref<FBRelationship> &relationship);
    [[nodiscard]] core::Ref<FBRelationship> relationshipNamed(const QString &name) const;
    [[nodiscard]] std::vector<core::Ref<FBRelationship>> relationships() const;
    [[nodiscard]] core::Ref<FBRelationship>
    relationshipForDefinition(const QString &definition) const;
    [[nodiscard]] core::Ref<FBRelationship>
    findRelationshipNamed(const QString &name, bool allowPaths = false,
                          bool searchInSubEntities = false) const;
    [[nodiscard]] std::vector<core::Ref<FBRelationship>> allRelationships() const;
    [[nodiscard]] std::vector<core::Ref<FBRelationship>> relationshipsVisitChildren() const;
    [[nodiscard]] std::vector<core::Ref<FBRelationship>> allRelationshipsVisitChildren() const;
    [[nodiscard]] std::vector<core::Ref<FBRelationship>> toOneRelationships() const;
    [[nodiscard]] std::vector<core::Ref<FBRelationship>> toManyRelationships() const;
    [[nodiscard]] std::vector<core::Ref<FBRelationship>>
    allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities() const;
    [[nodiscard]] std::vector<core::Ref<FBRelationship>> allOptionalToOneClassRelationships() const;

    // Actions and derived values; the find and all forms include the parents'.
    void addAction(const core::Ref<FBAction> &action);
    void removeAction(const core::Ref<FBAction> &action);
    [[nodiscard]] std::vector<core::Ref<FBAction>> actions() const;
    [[nodiscard]] core::Ref<FBAction> actionNamed(const QString &name) const;
    [[nodiscard]] core::Ref<FBAction> findActionNamed(const QString &name) const;
    [[nodiscard]] std::vector<core::Ref<FBAction>> allActions() const;
    void addValue(const core::Ref<FBValue> &value);
    void removeValue(const core::Ref<FBValue> &value);
    [[nodiscard]] std::vector<core::Ref<FBValue>> values() const;
    [[nodiscard]] core::Ref<FBValue> valueNamed(const QString &name) const;
    [[nodiscard]] core::Ref<FBValue> findValueNamed(const QString &name) const;
    [[nodiscard]] std::vector<core::Ref<FBValue>> allValues() const;

    // Class properties, key and locking attributes: the arrays given are kept as they
    // are; the getters answer an empty array for nil.
    void setClassProperties(const core::Ref<core::Array> &properties)
    {
        _classProperties = properties;
    }
    [[nodiscard]] core::Ref<core::Array> classProperties() const;
    [[nodiscard]] QStringList classPropertyNames() const;
    void setPrimaryKeyAttributes(const core::Ref<core::Array> &keys)
    {
        _primaryKeyAttributes = keys;
    }
    [[nodiscard]] core::Ref<core::Array> primaryKeyAttributes() const;
    [[nodiscard]] QStringList primaryKeyAttributeNames() const;
    // The first key attribute and its name; nil when there is none.
    [[nodiscard]] core::Ref<FBAttribute> primaryKeyAttribute() const;
    [[nodiscard]] QString primaryKeyAttributeName() const;
    void setAttributesUsedForLocking(const core::Ref<core::Array> &attributes)
    {
        _lockingAttributes = attributes;
    }
    [[nodiscard]] core::Ref<core::Array> attributesUsedForLocking() const;

    [[nodiscard]] core::Ref<core::Dictionary> userInfo() const { return _userInfo; }
    void setUserInfo(const core::Ref<core::Dictionary> &userInfo) { _userInfo = userInfo; }
    // Sets one entry, replacing an immutable user info by a mutable copy first.
    void addUserInfoKeyValue(const QString &key, const core::Id &value);

    // Inheritance.
    void addSubEntity(const core::Ref<FBEntity> &entity);
    void removeSubEntity(const core::Ref<FBEntity> &entity);
    [[nodiscard]] const std::vector<core::Ref<FBEntity>> &subEntities() const
    {
        return _subEntities;
    }
    [[nodiscard]] FBEntity *parentEntity() const { return _parentEntity; }
    void setParentEntity(FBEntity *parent) { _parentEntity = parent; }
    [[nodiscard]] FBEntity *rootEntity() const;
    // The direct sub-entities, then those of each in turn.
    [[nodiscard]] std::vector<core::Ref<FBEntity>> subEntitiesVisitChildren() const;
    [[nodiscard]] bool isAbstractEntity() const { return _isAbstract; }
    void setIsAbstractEntity(bool abstract) { _isAbstract = abstract; }
    // YES for the receiver and its parents.
    [[nodiscard]] bool isKindOfEntity(const FBEntity *entity) const;
    [[nodiscard]] bool isViewEntity() const;
    [[nodiscard]] bool isValidPropertyKey(const QString &key) const;
    // Whether the key of every FBSortOrdering names an attribute, key paths allowed; an
    // empty or nil array answers YES.
    [[nodiscard]] bool checkSortOrderings(const core::Ref<core::Array> &orderings) const;

    // The registered class of the entity's stored objects: the class named by
    // className() when it is a kind of FBObject, else FBObject itself; nil while no
    // FBObject class is loaded.
    [[nodiscard]] core::Class *objectClass() const;

    QString description() const override;
    // The entity file of a model folder, and its attribute and relationship entries.
    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;
    [[nodiscard]] core::Ref<core::Array> attributesPropertyList() const;
    [[nodiscard]] core::Ref<core::Array> relationshipPropertyList() const;

    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

private:
    friend class FBModel;

    QString _name;
    QString _className;
    QString _externalName;
    FBModel *_model = nullptr; // not owned: the model owns its entities and clears this
    core::Ref<core::MutableDictionary> _attributeDic;
    core::Ref<core::MutableDictionary> _relationshipDic;
    core::Ref<core::MutableDictionary> _actionDic;
    core::Ref<core::MutableDictionary> _valueDic;
    core::Ref<core::Array> _classProperties;
    core::Ref<core::Array> _primaryKeyAttributes;
    core::Ref<core::Array> _lockingAttributes;
    core::Ref<core::Dictionary> _userInfo;
    std::vector<core::Ref<FBEntity>> _subEntities;
    FBEntity *_parentEntity =
        nullptr; // not owned: the parent owns its sub-entities and clears this
    bool _isAbstract = false;
};

} // namespace keelstone
