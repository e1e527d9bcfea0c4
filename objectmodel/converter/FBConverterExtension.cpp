/*
 * Creates the entities and attributes the converter works with and declares their column types.
 * Entity functions set up the names and, where wanted, a primary key; the key functions all end in
 * addAttributeWithNameTypeAllowsNullWidth(), which makes the column, applies the base type's
 * details through setTypeInfo() and adds the attribute to its entity. The new entities are
 * returned without being added to a model, which is left to the caller. The "kind" entry in an
 * entity's userInfo is what separates meta entities from the others.
 */
#include "FBConverterExtension.h"

#include "ConverterBuilding_p.h"
#include "OBModelConverter.h"

#include <objectmodel/model/OBAttribute.h>
#include <objectmodel/model/OBClass.h>
#include <objectmodel/model/OBType.h>

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace modelry {

using keelstone::FBAttribute;
using keelstone::FBEntity;
using keelstone::FBModel;

// Marks just the entities present at the time of the call, so convert() runs it before it adds
// those of the classes.
void makeAllEntitiesMeta(FBModel &model)
{
    for (const auto &entity : model.entities())
        entity->addUserInfoKeyValue(QStringLiteral("kind"), core::str(QStringLiteral("meta")));
}

// The result holds its own references, so a caller may change the model's entity list while
// walking it.
std::vector<core::Ref<FBEntity>> nonMetaAndNonViewEntities(const FBModel &model)
{
    std::vector<core::Ref<FBEntity>> out;
    for (const auto &entity : model.entities())
        if (!isMetaEntity(*entity) && !entity->isViewEntity())
            out.push_back(entity);
    return out;
}

namespace {

// Only the table name changes case: "Person" gives the table "PERSON" and the class name "Person".
core::Ref<FBEntity> entityNamed(const QString &name)
{
    auto entity = core::make<FBEntity>();
    entity->setName(name);
    entity->setExternalName(name.toUpper());
    entity->setClassName(name);
    return entity;
}

} // namespace

core::Ref<FBEntity> initEntityWithClass(const OBClass &c)
{
    auto entity = entityNamed(c.name());
    // The key takes the root's name, so a whole tree shares one key name: for Employee with the
    // root Person it is "personId", not "employeeId".
    const QString key = const_cast<OBClass &>(c).root()->name().toLower() + QStringLiteral("Id");
    detail::setPrimaryKey(*entity, {addForeignKeyWithName(*entity, key)});
    return entity;
}

core::Ref<FBEntity> initEntityWithNameCreatePrimaryKey(const QString &name, bool createPrimaryKey)
{
    // Without the flag the entity has no attributes at all, and the caller has to supply a key.
    auto entity = entityNamed(name);
    if (createPrimaryKey)
        detail::setPrimaryKey(
            *entity, {addForeignKeyWithName(*entity, name.toLower() + QStringLiteral("Id"))});
    return entity;
}

// The userInfo may be null, so it is tested first. An entity of another kind, such as the "view"
// ones of the converter, answers false.
bool isMetaEntity(const FBEntity &entity)
{
    return entity.userInfo() && entity.userInfo()->stringForKey(u"kind") == u"meta";
}

core::Ref<FBAttribute> addForeignKeyForEntity(FBEntity &entity, const FBEntity &destination)
{
    // A clash of names would raise in addAttribute(), hence the search for a free one: if
    // "personId" and "personId_" are taken, the key becomes "personId__".
    QString name = destination.name().toLower() + QStringLiteral("Id");
    while (entity.findAttributeNamed(name))
        name += u'_';
    return addForeignKeyWithName(entity, name);
}

// No free name is searched for here, unlike in addForeignKeyForEntity(), so a clash surfaces when
// the attribute is added.
core::Ref<FBAttribute> addForeignForAttribute(FBEntity &entity, const OBAttribute &attribute)
{
    return addForeignKeyWithName(entity, attribute.name().toLower() + QStringLiteral("Id"));
}

// The defaults apply: the column allows null and takes its width from the type. For a primary key,
// setPrimaryKey() turns null off afterwards.
core::Ref<FBAttribute> addForeignKeyWithName(FBEntity &entity, const QString &name)
{
    return addAttributeWithNameTypeAllowsNullWidth(entity, name, OBModelConverter::keyType());
}

core::Ref<FBAttribute> addAttributeWithNameTypeAllowsNullWidth(FBEntity &entity,
                                                               const QString &name,
                                                               const QString &type, bool allowsNull,
                                                               std::uint32_t width)
{
    auto attribute = core::make<FBAttribute>();
    attribute->setName(name);
    attribute->setColumnName(OBModelConverter::columnNameForAttribute(name));
    // The type's details come first, because they may set a width that the explicit one below has
    // to replace.
    setTypeInfo(*attribute, OBType::infoForBaseType(type));
    attribute->setAllowsNull(allowsNull);
    if (width != 0)
        attribute->setWidth(width);
    entity.addAttribute(attribute);
    return attribute;
}

// Null details leave the attribute as it was.
void setTypeInfo(FBAttribute &attribute, const core::Ref<core::Dictionary> &details)
{
    if (!details)
        return;
    const core::Dictionary &d = *details;
    auto text = [&d](const char16_t *key) { return d.stringForKey(key); };
    // Numbers are read through their text form. The callers check that the key is present first,
    // so a missing entry leaves the attribute's value alone.
    auto number = [&text](const char16_t *key) { return core::String(text(key)).intValue(); };
    attribute.setExternalType(text(u"externalType"));
    attribute.setValueClassName(text(u"valueClass"));
    attribute.setValueType(text(u"valueType"));
    attribute.setValueFactoryMethodName(text(u"valueFactoryMethodName"));
    attribute.setAdaptorValueConversionMethodName(text(u"adaptorValueConversionMethodName"));
    // The external type set just above decides which sizes apply; a size in the details that the
    // type does not take is ignored.
    const QString &type = attribute.externalType();
    if (keelstone::FrontBaseTypes::hasWidth(type) && d.objectForKey(QStringLiteral("width")))
        attribute.setWidth(std::uint32_t(number(u"width")));
    if (keelstone::FrontBaseTypes::hasPrecision(type) &&
        d.objectForKey(QStringLiteral("precision")))
        attribute.setPrecision(std::uint32_t(number(u"precision")));
    if (keelstone::FrontBaseTypes::hasScale(type) && d.objectForKey(QStringLiteral("scale")))
        attribute.setScale(number(u"scale"));
    const core::Id format = d.objectForKey(QStringLiteral("format"));
    const core::Id alignment = d.objectForKey(QStringLiteral("alignment"));
    if (!format && !alignment)
        return;
    // setUserInfo() replaces the whole dictionary, so existing entries are carried over in a
    // mutable copy.
    auto info = attribute.userInfo()
                    ? core::cast<core::MutableDictionary>(attribute.userInfo()->mutableCopy())
                    : core::make<core::MutableDictionary>();
    if (format)
        info->setObjectForKey(format, QStringLiteral("format"));
    if (alignment)
        info->setObjectForKey(alignment, QStringLiteral("alignment"));
    attribute.setUserInfo(info);
}

} // namespace modelry
