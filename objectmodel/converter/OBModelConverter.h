#pragma once

#include <objectmodel/ModelryExport.h>

#include <objectmodel/model/OBAttributeCategory.h>

#include <persistence/model/FBDeleteRule.h>

#include <platform/core/runtime/Object.h>

#include <QString>

#include <unordered_set>

namespace keelstone {
class FBAttribute;
class FBEntity;
class FBModel;
} // namespace keelstone

namespace modelry {

class OBAttribute;
class OBClass;
class OBModel;

// Turns an object model into a database model by fixed rules: an entity per class (a
// sub-class's as a sub-entity), a privileges view per root class, and per attribute the
// columns, keys, help and link entities, relationships, actions and values its category
// asks for. Each conversion starts from scratch and replaces the last one's model; the
// object model is never changed. Name clashes in the result raise the framework's
// "EntityExistsMessage", "PropertyExistsMessage" or "RelationshipExistsMessage" exception
// and stop the conversion.
class MODELRY_EXPORT OBModelConverter : public core::Object
{
    CORE_OBJECT(OBModelConverter)
public:
    OBModelConverter() = default;
    explicit OBModelConverter(const core::Ref<OBModel> &obmodel);
    ~OBModelConverter() override;

    // The whole model, meta entities included.
    static core::Ref<keelstone::FBModel> fbmodelForOBModel(const core::Ref<OBModel> &obmodel);
    // One class with its sub-classes and roles, read anew from its property list (what
    // its attributes name outside that tree is dropped), without meta entities.
    static core::Ref<keelstone::FBModel> fbmodelForOBClass(const OBClass &obClass);

    static core::Ref<OBModelConverter> initWithOBModel(const core::Ref<OBModel> &obmodel);
    [[nodiscard]] const core::Ref<OBModel> &obmodel() const { return _obmodel; }
    [[nodiscard]] const core::Ref<keelstone::FBModel> &fbmodel() const { return _fbmodel; }
    core::Ref<keelstone::FBModel> fbmodelIncludingMeta(bool includeMeta);
    // With the meta flag the model starts as the "Meta" model folder, all of it marked
    // meta; raises the internal-inconsistency exception when that folder cannot be read.
    void convert(bool includeMeta);

    // The steps of a conversion.
    void addClass(const OBClass &obClass);
    void addSubClass(const OBClass &subClass);
    void addRole(const OBClass &role);
    void addExtraForClass(const OBClass &obClass);
    void addAttributeToClass(const OBAttribute &attribute, const OBClass &obClass);

    // Naming rules.
    static QString columnNameForAttribute(const QString &name);
    static QString toDestRelationshipNameForToOneRoleWithName(const QString &role);
    static QString toDestRelationshipNameForToManyRoleWithName(const QString &role);
    static QString toSourceRelationshipNameForRole(const OBClass &role);
    static QString keyType() { return QStringLiteral("Integer"); }
    static QString timeType() { return QStringLiteral("DateTime"); }
    static QString extraEntityNameForEntityNamed(const QString &entity);
    static QString helpEntityNameForAttributeNamedOfClassNamed(const QString &attribute,
                                                               const QString &className);
    static QString relationshipNameForHelpEntityNamed(const QString &helpEntity);
    static QString relationshipNameForHistoryAttributeNamed(const QString &attribute);
    static QString relationshipNameForToManyAttributeNamed(const QString &attribute);
    static QString
    backRelationshipNameForRelationshipWithNameSourceEntity(const QString &relationship,
                                                            const QString &sourceEntity);
    static QString propertyNameForValueInIntermediate() { return QStringLiteral("value"); }

private:
    // The builders, by category; `className` names the entity E that gets the attribute
    // (a class's, or a link entity's for the attributes of a role class).
    void addAttributeToClassNamed(const OBAttribute &attribute, const QString &className);
    void _addAttributeToClass(const OBAttribute &attribute, const QString &className);
    void _addAttributesToClass(const OBAttribute &attribute, const QString &className);
    void _addOneToManyWithBackToClassDeleteRuleOwnsDestination(const OBAttribute &attribute,
                                                               const QString &className,
                                                               keelstone::FBDeleteRule rule,
                                                               bool ownsDestination);
    void _addReferenceToClass(const OBAttribute &attribute, const QString &className);
    void _addReferencesToClass(const OBAttribute &attribute, const QString &className);
    // A help entity keyed by the pair (key to E, key to D) and a flattened to-many through
    // it: the lists of class type, whose help rows own their values or only refer to them.
    void _addListOfClassToClass(const OBAttribute &attribute, const QString &className,
                                keelstone::FBDeleteRule valueRule, bool ownsValues);
    void _addManyToManyToClass(const OBAttribute &attribute, const QString &className);
    void _addHistoryToClass(const OBAttribute &attribute, const QString &className);
    void _addActionsForAttributeEntity(const OBAttribute &attribute, keelstone::FBEntity &entity);

    [[nodiscard]] core::Ref<keelstone::FBEntity> entityNamed(const QString &name) const;
    // The entity of the attribute's type class; nil for a base type or a class without one.
    [[nodiscard]] core::Ref<keelstone::FBEntity> destinationOf(const OBAttribute &attribute) const;
    [[nodiscard]] bool isRoleClass(const OBClass *obClass) const;

    core::Ref<OBModel> _obmodel;
    core::Ref<keelstone::FBModel> _fbmodel;
    // The role classes of many-to-many attributes during a conversion.
    std::unordered_set<const OBClass *> _roleClasses;
};

} // namespace modelry
