/*
 * Turns an attribute of an object-model class into columns, foreign keys, help entities and
 * relationships of the database model. addAttributeToClassNamed picks a builder by category, and
 * the builder looks up its entities by name, so the entity of the class must already be in the
 * model. The naming rules at the top are shared, which lets one builder find an entity that
 * another has made. A many-to-many attribute sends the attributes of its role class back through
 * the dispatcher, with the link entity in place of the class.
 */
#include "OBModelConverter.h"

#include "ConverterBuilding_p.h"
#include "FBConverterExtension.h"

#include <objectmodel/model/OBAttribute.h>
#include <objectmodel/model/OBClass.h>
#include <objectmodel/model/OBModel.h>
#include <objectmodel/model/OBType.h>

#include <persistence/model/FBModel.h>

#include <platform/core/runtime/Log.h>
#include <platform/core/text/Format.h>

namespace modelry {

using keelstone::FBDeleteRule;
using keelstone::FBDeleteRuleCascade;
using keelstone::FBDeleteRuleDeny;
using keelstone::FBDeleteRuleNullify;
using keelstone::FBEntity;

// Naming rules

QString OBModelConverter::columnNameForAttribute(const QString &name)
{
    return name.toUpper();
}

QString OBModelConverter::toDestRelationshipNameForToOneRoleWithName(const QString &role)
{
    return role.toLower();
}

QString OBModelConverter::toDestRelationshipNameForToManyRoleWithName(const QString &role)
{
    return role.toLower() + QStringLiteral("Array");
}

QString OBModelConverter::toSourceRelationshipNameForRole(const OBClass &role)
{
    // A role without a parent class gives a null string, not a name.
    return role.parentClass() ? role.parentClass()->name().toLower() : QString();
}

QString OBModelConverter::extraEntityNameForEntityNamed(const QString &entity)
{
    return entity + QStringLiteral("_Extra");
}

// The class comes first in the result although it is the second parameter: "tags" of "Order" gives
// "Order_tags". _addReferenceToClass rebuilds this name to find link entities, so both must keep
// the same form.
QString OBModelConverter::helpEntityNameForAttributeNamedOfClassNamed(const QString &attribute,
                                                                      const QString &className)
{
    return className + u'_' + attribute;
}

QString OBModelConverter::relationshipNameForHelpEntityNamed(const QString &helpEntity)
{
    return helpEntity.toLower();
}

QString OBModelConverter::relationshipNameForHistoryAttributeNamed(const QString &attribute)
{
    return attribute + QStringLiteral("History");
}

QString OBModelConverter::relationshipNameForToManyAttributeNamed(const QString &attribute)
{
    return attribute;
}

// "lines" from "Order" gives "backTo_Order_lines". The source entity is part of the name so that
// several entities can point to one destination under the same relationship name.
QString OBModelConverter::backRelationshipNameForRelationshipWithNameSourceEntity(
    const QString &relationship, const QString &sourceEntity)
{
    return QStringLiteral("backTo_") + sourceEntity + u'_' + relationship;
}

// Builders

core::Ref<FBEntity> OBModelConverter::destinationOf(const OBAttribute &attribute) const
{
    // The result is null when the attribute has no type, when the type has no destination class,
    // or when no entity bears the name of that class.
    const OBClass *target = attribute.type() ? attribute.type()->destinationClass() : nullptr;
    return target ? entityNamed(target->name()) : nullptr;
}

void OBModelConverter::addAttributeToClassNamed(const OBAttribute &attribute,
                                                const QString &className)
{
    const bool baseType = attribute.type() && attribute.type()->isBaseType();
    const OBAttributeCategory category = attribute.category();
    // The four categories that use this build the same pair of relationships and differ only in
    // delete rule and ownership: AttributesWithBack cascades and owns, ReferencesWithBack
    // nullifies and does not own, AttachmentsWithBack denies and does not own, PossessionsWithBack
    // denies and owns.
    auto oneToMany = [&](FBDeleteRule rule, bool owns) {
        _addOneToManyWithBackToClassDeleteRuleOwnsDestination(attribute, className, rule, owns);
    };
    // A base type has no entity to relate to, so only the three categories that can store the
    // value itself in a column are let through. The others are logged and skipped, and the
    // conversion goes on.
    if (baseType && category != OBCategory_Attribute && category != OBCategory_Attributes &&
        category != OBCategory_History) {
        core::Log::warning(
            core::format(QStringLiteral("Category %@ cannot be used with base types. %@ in %@ is "
                                        "ignored."),
                         OBAttribute::stringForCategory(category), attribute.name(), className));
        return;
    }
    switch (category) {
    case OBCategory_Attribute:
        _addAttributeToClass(attribute, className);
        break;
    case OBCategory_Attributes:
        _addAttributesToClass(attribute, className);
        break;
    case OBCategory_AttributesWithBack:
        oneToMany(FBDeleteRuleCascade, true);
        break;
    case OBCategory_Reference:
        _addReferenceToClass(attribute, className);
        break;
    case OBCategory_References:
        _addReferencesToClass(attribute, className);
        break;
    case OBCategory_ReferencesWithBack:
        oneToMany(FBDeleteRuleNullify, false);
        break;
    case OBCategory_AttachmentsWithBack:
        oneToMany(FBDeleteRuleDeny, false);
        break;
    case OBCategory_PossessionsWithBack:
        oneToMany(FBDeleteRuleDeny, true);
        break;
    case OBCategory_ManyToMany:
        _addManyToManyToClass(attribute, className);
        break;
    case OBCategory_History:
        _addHistoryToClass(attribute, className);
        break;
    }
}

void OBModelConverter::_addAttributeToClass(const OBAttribute &attribute, const QString &className)
{
    auto e = entityNamed(className);
    if (attribute.type() && attribute.type()->isBaseType()) {
        addAttributeWithNameTypeAllowsNullWidth(*e, attribute.name(), attribute.type()->name(),
                                                attribute.allowsNull(), attribute.width());
        return;
    }
    // A value that is an object becomes an owned to-one relationship, deleted along with its
    // holder.
    auto d = destinationOf(attribute);
    if (!d)
        return;
    // The key is added only once the destination is known, so an unresolved type leaves no unused
    // foreign key on the entity.
    auto key = addForeignForAttribute(*e, attribute);
    detail::relate(*e, attribute.name(), key, d->primaryKeyAttribute(), false, FBDeleteRuleCascade,
                   true, true);
}

void OBModelConverter::_addAttributesToClass(const OBAttribute &attribute, const QString &className)
{
    if (attribute.type() && attribute.type()->isBaseType()) {
        auto e = entityNamed(className);
        // Each value gets a row of its own in a help entity that points back to the holder. For
        // "tags" of "Order" the rows live in "Order_tags" and Order reaches them through its
        // to-many relationship "tags".
        auto h = initEntityWithNameCreatePrimaryKey(
            helpEntityNameForAttributeNamedOfClassNamed(attribute.name(), className));
        auto toE = addForeignKeyForEntity(*h, *e);
        addAttributeWithNameTypeAllowsNullWidth(*h, propertyNameForValueInIntermediate(),
                                                attribute.type()->name());
        _fbmodel->addEntity(h);
        detail::relate(*e, relationshipNameForToManyAttributeNamed(attribute.name()),
                       e->primaryKeyAttribute(), toE, true, FBDeleteRuleCascade, true);
        return;
    }
    _addListOfClassToClass(attribute, className, FBDeleteRuleCascade, true);
}

void OBModelConverter::_addOneToManyWithBackToClassDeleteRuleOwnsDestination(
    const OBAttribute &attribute, const QString &className, FBDeleteRule rule, bool ownsDestination)
{
    auto e = entityNamed(className);
    auto d = destinationOf(attribute);
    if (!d)
        return;
    // The foreign key sits on the destination, and both directions below use it. Class and
    // attribute are in its name, so two attributes with the same destination get separate keys:
    // "lines" of "Order" gives "backToOrderlinesId".
    auto back = addForeignKeyWithName(
        *d, core::format(QStringLiteral("backTo%@%@Id"), className, attribute.name()));
    detail::relate(*e, relationshipNameForToManyAttributeNamed(attribute.name()),
                   e->primaryKeyAttribute(), back, true, rule, ownsDestination);
    // The way back never cascades or owns: deleting a destination object must not take its holder
    // along.
    detail::relate(
        *d, backRelationshipNameForRelationshipWithNameSourceEntity(attribute.name(), e->name()),
        back, e->primaryKeyAttribute(), false, FBDeleteRuleNullify, false);
}

void OBModelConverter::_addReferenceToClass(const OBAttribute &attribute, const QString &className)
{
    auto e = entityNamed(className);
    auto destination = destinationOf(attribute);
    if (!destination && attribute.type()) {
        // A many-to-many role class has no entity: the reference goes to the link entity
        // of another attribute that names it.
        if (auto target = _obmodel->classNamed(attribute.type()->name())) {
            const auto records = _obmodel->referencesForClass(target.get());
            for (const auto &record : *records) {
                auto pair = core::cast<core::Dictionary>(record);
                auto holder = core::cast<OBClass>(pair->objectForKey(QStringLiteral("obclass")));
                auto other =
                    core::cast<OBAttribute>(pair->objectForKey(QStringLiteral("attribute")));
                // This attribute names the class through its own type, so its own record can be in
                // the list. It must not be taken for the one that made the link entity.
                if (other.get() == &attribute)
                    continue;
                // If "items" of "Order" runs through the role class, the candidate is
                // "Order_items". The first candidate with an entity wins, so the link entity has
                // to be built before a reference to it is converted.
                destination = entityNamed(
                    helpEntityNameForAttributeNamedOfClassNamed(other->name(), holder->name()));
                if (destination)
                    break;
            }
        }
    }
    if (!destination) {
        core::Log::warning(QStringLiteral("destEntity could not be determined!"));
        return;
    }
    auto key = addForeignForAttribute(*e, attribute);
    // The nullability of the attribute is carried over to its foreign key.
    key->setAllowsNull(attribute.allowsNull());
    detail::relate(*e, attribute.name(), key, destination->primaryKeyAttribute(), false,
                   FBDeleteRuleNullify, false);
}

void OBModelConverter::_addReferencesToClass(const OBAttribute &attribute, const QString &className)
{
    _addListOfClassToClass(attribute, className, FBDeleteRuleNullify, false);
}

// Serves both owned and merely referenced lists of objects; the callers differ only in the rule
// and ownership passed for the hop from the help entity to the value.
void OBModelConverter::_addListOfClassToClass(const OBAttribute &attribute,
                                              const QString &className, FBDeleteRule valueRule,
                                              bool ownsValues)
{
    auto e = entityNamed(className);
    auto d = destinationOf(attribute);
    if (!d)
        return;
    const QString helpName =
        helpEntityNameForAttributeNamedOfClassNamed(attribute.name(), className);
    // No primary key is created here, because the two foreign keys together become the key below.
    // One holder can therefore list the same object only once.
    auto h = initEntityWithNameCreatePrimaryKey(helpName, false);
    auto toE = addForeignKeyForEntity(*h, *e);
    auto toD = addForeignKeyForEntity(*h, *d);
    detail::setPrimaryKey(*h, {toE, toD});
    _fbmodel->addEntity(h);
    const QString toHelp = relationshipNameForHelpEntityNamed(helpName);
    // Deleting the holder always removes its help rows; what happens to the objects behind them is
    // up to valueRule.
    detail::relate(*e, toHelp, e->primaryKeyAttribute(), toE, true, FBDeleteRuleCascade, true);
    detail::relate(*h, propertyNameForValueInIntermediate(), toD, d->primaryKeyAttribute(), false,
                   valueRule, ownsValues, true);
    // The attribute's own name goes to a flattened relationship over the two hops just added, so
    // users of the entity need not see the help rows. For "tags" of "Order" the path starts with
    // "order_tags".
    detail::flatten(*e, attribute.name(), toHelp + u'.' + propertyNameForValueInIntermediate(),
                    FBDeleteRuleNullify, ownsValues);
}

void OBModelConverter::_addManyToManyToClass(const OBAttribute &attribute, const QString &className)
{
    auto e = entityNamed(className);
    auto d = destinationOf(attribute);
    if (!d)
        return;
    const QString linkName =
        helpEntityNameForAttributeNamedOfClassNamed(attribute.name(), className);
    // An entity already present under the link name is reused. Unlike the help entity of a plain
    // list, a new one gets a primary key of its own, so the pair of foreign keys is not its
    // identity.
    auto h = entityNamed(linkName);
    if (!h) {
        h = initEntityWithNameCreatePrimaryKey(linkName);
        _fbmodel->addEntity(h);
    }
    auto toE = addForeignKeyForEntity(*h, *e);
    auto toD = addForeignKeyForEntity(*h, *d);
    // The role's attributes are converted as if the link entity were a class, so "notes" with
    // several base-type values ends up in "Order_items_notes". The link entity must be in the
    // model by now, since the dispatcher finds it by name.
    if (const OBClass *role = attribute.role())
        for (const auto &roleAttribute : role->attributes())
            addAttributeToClassNamed(*roleAttribute, linkName);
    const QString hName = relationshipNameForHelpEntityNamed(linkName);
    const QString dName = d->name().toLower();
    detail::relate(*e, hName, e->primaryKeyAttribute(), toE, true, FBDeleteRuleCascade, true);
    detail::relate(*h, dName, toD, d->primaryKeyAttribute(), false, FBDeleteRuleNullify, false);
    // Records which relationship leads from the link to the far end, here the lower-case name of
    // the destination entity.
    h->setUserInfo(
        core::Dictionary::with({{QStringLiteral("careRelationshipName"), core::str(dName)}}));
    // For "items" of "Order" with destination "Item", the path is "order_items.item".
    detail::flatten(*e, attribute.name(), hName + u'.' + dName, FBDeleteRuleNullify, false);
    // Built from the link's relationship and entity names, so the example gives
    // "backTo_Order_items_order_items". The shorter "backTo_Order_items" stays free for the
    // flattened way back at the end.
    const QString dBack = backRelationshipNameForRelationshipWithNameSourceEntity(hName, h->name());
    // Deleting the destination removes the link rows, while the objects at the other end stay.
    detail::relate(*d, dBack, d->primaryKeyAttribute(), toD, true, FBDeleteRuleCascade, true);
    QString eName = e->name().toLower();
    // When a class is linked to itself, both ends would have the same name: for "friends" of
    // "Person", "person" is already taken by the destination, so the way back to the holder
    // becomes "person_back". A role attribute of that name has the same effect.
    if (h->relationshipNamed(eName))
        eName += QStringLiteral("_back");
    detail::relate(*h, eName, toE, e->primaryKeyAttribute(), false, FBDeleteRuleNullify, false,
                   true);
    detail::flatten(
        *d, backRelationshipNameForRelationshipWithNameSourceEntity(attribute.name(), e->name()),
        dBack + u'.' + eName, FBDeleteRuleNullify, false);
}

void OBModelConverter::_addHistoryToClass(const OBAttribute &attribute, const QString &className)
{
    auto e = entityNamed(className);
    // Each period of the value is a row with its own start and end, pointing to the holder.
    auto h = initEntityWithNameCreatePrimaryKey(
        helpEntityNameForAttributeNamedOfClassNamed(attribute.name(), className));
    auto toE = addForeignKeyForEntity(*h, *e);
    _fbmodel->addEntity(h);
    addAttributeWithNameTypeAllowsNullWidth(*h, QStringLiteral("validation"), timeType());
    addAttributeWithNameTypeAllowsNullWidth(*h, QStringLiteral("expiration"), timeType());
    if (attribute.type() && attribute.type()->isBaseType()) {
        addAttributeWithNameTypeAllowsNullWidth(*h, propertyNameForValueInIntermediate(),
                                                attribute.type()->name());
    } else if (auto d = destinationOf(attribute)) {
        // The value object shares the row's key: the row owns it.
        detail::relate(*h, propertyNameForValueInIntermediate(), h->primaryKeyAttribute(),
                       d->primaryKeyAttribute(), false, FBDeleteRuleCascade, true, true);
    }
    // The rows are reached under a name of their own, so "price" gives "priceHistory".
    detail::relate(*e, relationshipNameForHistoryAttributeNamed(attribute.name()),
                   e->primaryKeyAttribute(), toE, true, FBDeleteRuleCascade, true);
    _addActionsForAttributeEntity(attribute, *e);
}

void OBModelConverter::_addActionsForAttributeEntity(const OBAttribute &attribute, FBEntity &entity)
{
    if (attribute.category() != OBCategory_History)
        return;
    // For "price" the entity gets the operation "setPrice:validFrom:", which stands for
    // "takeValue:forKey:validFrom:" with the key "price".
    detail::addOperation<keelstone::FBAction>(
        entity,
        core::format(QStringLiteral("set%@:validFrom:"),
                     core::String::capitalizedString(attribute.name())),
        "takeValue:forKey:validFrom:", attribute.name(), 1);
}

} // namespace modelry
