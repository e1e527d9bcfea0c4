/*
 * Builds a database model from an object model in passes. convert() first notes the role classes
 * of many-to-many attributes, then adds the entities of each class tree, then the link entities,
 * and converts the attributes last, when the entities they may refer to can be found by name. The
 * step methods share _fbmodel, which they look entities up in and add to, so it has to be set
 * before any of them runs. A conversion that raises leaves _fbmodel null.
 */
#include "OBModelConverter.h"

#include "ConverterBuilding_p.h"
#include "FBConverterExtension.h"

#include <objectmodel/model/OBAttribute.h>
#include <objectmodel/model/OBClass.h>
#include <objectmodel/model/OBModel.h>
#include <objectmodel/temporal/FBEntityRoleExtension.h>

#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

namespace modelry {

using keelstone::FBAttribute;
using keelstone::FBEntity;
using keelstone::FBModel;
using keelstone::FBRelationship;

// Registers the two type names as class methods, so they can also be reached by name through the
// runtime.
CORE_DEFINE_CLASS(OBModelConverter, core::Object, "OBModelConverter")
{
    c.classMethod("keyType", &OBModelConverter::keyType);
    c.classMethod("timeType", &OBModelConverter::timeType);
}

OBModelConverter::OBModelConverter(const core::Ref<OBModel> &obmodel) : _obmodel(obmodel) {}

OBModelConverter::~OBModelConverter() = default;

core::Ref<FBModel> OBModelConverter::fbmodelForOBModel(const core::Ref<OBModel> &obmodel)
{
    // The converter is temporary; the returned reference keeps the model alive after it is gone.
    return initWithOBModel(obmodel)->fbmodelIncludingMeta(true);
}

core::Ref<FBModel> OBModelConverter::fbmodelForOBClass(const OBClass &obClass)
{
    // The class is written out and read back as a model of its own, so the conversion works on a
    // copy of the tree and not on obClass.
    auto single = OBModel::initWithPropertyList(core::Array::with({obClass.propertyList()}));
    return initWithOBModel(single)->fbmodelIncludingMeta(false);
}

core::Ref<OBModelConverter> OBModelConverter::initWithOBModel(const core::Ref<OBModel> &obmodel)
{
    return core::make<OBModelConverter>(obmodel);
}

// Each call converts anew, so a model returned earlier is not updated.
core::Ref<FBModel> OBModelConverter::fbmodelIncludingMeta(bool includeMeta)
{
    convert(includeMeta);
    return _fbmodel;
}

void OBModelConverter::convert(bool includeMeta)
{
    // The default constructor leaves _obmodel null, and such a converter cannot convert.
    CORE_ASSERT(_obmodel);
    _fbmodel = nullptr;
    _roleClasses.clear();
    // Collected before any entity is added, because the passes below ask isRoleClass() which
    // classes to leave out. manyToManyRoles() descends into sub-classes and roles, so nested
    // attributes are covered too.
    for (const auto &root : _obmodel->classes())
        for (const OBClass *role : root->manyToManyRoles())
            _roleClasses.insert(role);

    core::Ref<FBModel> model;
    if (includeMeta) {
        model = FBModel::initWithModelName(QStringLiteral("Meta"));
        if (!model)
            core::Exception::raise(core::InternalInconsistencyException,
                                   QStringLiteral("The meta model could not be read."));
        // Has to happen while the model holds nothing but the meta entities, or the classes'
        // entities would be marked as well.
        makeAllEntitiesMeta(*model);
    } else {
        model = core::make<FBModel>();
    }
    // Set before the first step, since entityNamed() and the add methods work on this member.
    _fbmodel = model;
    // A conversion that stops half-way hands out no model.
    struct Guard
    {
        OBModelConverter *converter;
        bool done = false;
        ~Guard()
        {
            // Also runs while an exception unwinds; done becomes true only after the last
            // attribute.
            if (!done)
                converter->_fbmodel = nullptr;
        }
    } guard{this};

    for (const auto &root : _obmodel->classes()) {
        // A role class gets no entity of its own here; its attributes go to a link entity instead.
        if (isRoleClass(root.get()))
            continue;
        addClass(*root);
        addExtraForClass(*root);
        auto entity = entityNamed(root->name());
        auto view = entityNamed(extraEntityNameForEntityNamed(root->name()));
        // A to-one from the root's key to the view's key. Nullify without ownership means that
        // deleting the object does not cascade to the view's row.
        detail::relate(*entity, QStringLiteral("extra"), entity->primaryKeyAttribute(),
                       view->primaryKeyAttribute(), false, keelstone::FBDeleteRuleNullify, false);
        // Comes after the root's own entity is in place, since its children attach to that by
        // name.
        root->addChildren(*this);
    }

    auto all = core::make<core::MutableDictionary>();
    _obmodel->collectAllClasses(*all);
    std::vector<core::Ref<OBClass>> converted;
    for (const auto &e : *all) {
        auto obClass = core::cast<OBClass>(e.value);
        // Keeps only classes that got an entity above, because the attribute passes need one to
        // add to.
        if (!isRoleClass(obClass.get()) && entityNamed(obClass->name()))
            converted.push_back(obClass);
    }
    // Every link entity exists before any attribute is converted.
    for (const auto &obClass : converted)
        for (const auto &attribute : obClass->attributes()) {
            if (attribute->category() != OBCategory_ManyToMany)
                continue;
            const QString link =
                helpEntityNameForAttributeNamedOfClassNamed(attribute->name(), obClass->name());
            // Adding a second entity of the same name would raise.
            if (!entityNamed(link))
                _fbmodel->addEntity(initEntityWithNameCreatePrimaryKey(link));
        }
    // A separate pass, so an attribute may refer to a class that comes later in the order.
    for (const auto &obClass : converted)
        for (const auto &attribute : obClass->attributes())
            addAttributeToClass(*attribute, *obClass);
    guard.done = true;
}

void OBModelConverter::addClass(const OBClass &obClass)
{
    _fbmodel->addEntity(initEntityWithClass(obClass));
}

// The parent's entity must exist already. For Employee below Person, Person also gets the action
// "becomeEmployee", which calls "become:" with the entity name "Employee".
void OBModelConverter::addSubClass(const OBClass &subClass)
{
    addClass(subClass);
    auto entity = entityNamed(subClass.name());
    auto parent = entityNamed(subClass.superClass()->name());
    parent->addSubEntity(entity);
    detail::addOperation<keelstone::FBAction>(*parent, QStringLiteral("become") + subClass.name(),
                                              "become:", entity->name());
}

// The role mode decides which side holds the foreign key. Both sides need their entity first, so
// the parent has to be added before its role.
void OBModelConverter::addRole(const OBClass &role)
{
    addClass(role);
    const QString r = role.name();
    auto pe = entityNamed(role.parentClass()->name());
    auto re = entityNamed(r);
    const int mode = int(role.roleMode());
    if (mode == OBToOneRole) {
        // One role row per object, so the key sits in the parent: for a role Customer of Person,
        // Person gets "customerId". The relationship owns its destination and cascades, so the
        // role goes with its parent.
        auto key = addForeignKeyForEntity(*pe, *re);
        detail::relate(*pe, toDestRelationshipNameForToOneRoleWithName(r), key,
                       re->primaryKeyAttribute(), false, keelstone::FBDeleteRuleCascade, true);
        detail::addOperation<keelstone::FBAction>(*pe, QStringLiteral("become") + r,
                                                  "takeRole:", r);
        detail::addOperation<keelstone::FBAction>(*pe, QStringLiteral("discard") + r,
                                                  "discardRole:", r);
        detail::addOperation<keelstone::FBValue>(*pe, QStringLiteral("is") + r,
                                                 "hasRoleAsNumber:", r);
        detail::addOperation<keelstone::FBValue>(*pe, QStringLiteral("isNot") + r,
                                                 "hasNotRoleAsNumber:", r);
    } else if (mode == OBToManyRole) {
        // Many role rows can share one parent, so here the key sits in the role's entity, and the
        // pair of dates gives each row its period.
        auto key = addForeignKeyForEntity(*re, *pe);
        addAttributeWithNameTypeAllowsNullWidth(*re, QStringLiteral("validation"), timeType());
        addAttributeWithNameTypeAllowsNullWidth(*re, QStringLiteral("expiration"), timeType());
        detail::relate(*pe, toDestRelationshipNameForToManyRoleWithName(r),
                       pe->primaryKeyAttribute(), key, true, keelstone::FBDeleteRuleCascade, true);
        // The way back to the parent only nullifies and owns nothing, so deleting one role row
        // does not take the parent with it.
        detail::relate(*re, toSourceRelationshipNameForRole(role), key, pe->primaryKeyAttribute(),
                       false, keelstone::FBDeleteRuleNullify, false);
        // The selector takes two arguments. addOperation() fixes the one at index 0 to the role's
        // name and leaves the date to the caller, hence the colon that ends
        // "becomeCustomerValidFrom:".
        detail::addOperation<keelstone::FBAction>(
            *pe, QStringLiteral("become") + r + QStringLiteral("ValidFrom:"),
            "takeRole:validFrom:", r);
        detail::addOperation<keelstone::FBAction>(
            *pe, QStringLiteral("discard") + r + QStringLiteral("ExpireAt:"),
            "discardRole:expireAt:", r);
        // The value is named by the role in lower case, so Customer is read as "customer".
        detail::addOperation<keelstone::FBValue>(*pe, r.toLower(), "role:", r);
        detail::addOperation<keelstone::FBValue>(*pe, QStringLiteral("is") + r,
                                                 "hasRoleAsNumber:", r);
        detail::addOperation<keelstone::FBValue>(*pe, QStringLiteral("isNot") + r,
                                                 "hasNotRoleAsNumber:", r);
    }
    // Recorded for every mode, including one that matches neither branch above.
    setRoleModeForRole(*pe, mode, r);
}

// Needs the class's entity with its primary key in the model already, because the view's key is
// tied to that column.
void OBModelConverter::addExtraForClass(const OBClass &obClass)
{
    auto entity = entityNamed(obClass.name());
    auto view = initEntityWithNameCreatePrimaryKey(extraEntityNameForEntityNamed(obClass.name()));
    view->setClassName(QStringLiteral("FBObject"));
    // The "tableName" entry ties the view to the class's table, "PERSON" for Person. Since "kind"
    // is "view", isMetaEntity() answers false for it.
    view->setUserInfo(core::Dictionary::with(
        {{QStringLiteral("kind"), core::str(QStringLiteral("view"))},
         {QStringLiteral("tableName"), core::str(obClass.name().toUpper())}}));
    // The view's key is named after the view itself, so the identifier supplies the name of the
    // class's real key column.
    view->primaryKeyAttribute()->setUserInfo(core::Dictionary::with(
        {{QStringLiteral("identifier"), core::str(entity->primaryKeyAttribute()->columnName())}}));
    // The row's owner, group and rights as the server's row expressions show them.
    const struct
    {
        const char *name;
        const char *column;
        std::uint32_t width;
        const char *identifier;
    } columns[] = {
        {"owner", "OWNER", 256, "USER"},
        {"group", "GROUP", 256, "GROUP"},
        {"userPrivileges", "USER_PRIVILEGES", 2147483647, "PRIVILEGES(USER)"},
        {"groupPrivileges", "GROUP_PRIVILEGES", 2147483647, "PRIVILEGES(GROUP)"},
        {"otherPrivileges", "OTHER_PRIVILEGES", 2147483647, "PRIVILEGES(*)"},
    };
    for (const auto &c : columns) {
        auto a = core::make<FBAttribute>();
        a->setName(QString::fromLatin1(c.name));
        a->setColumnName(QString::fromLatin1(c.column));
        a->setExternalType(QStringLiteral("VARCHAR"));
        a->setValueClassName(QStringLiteral("NSString")); // a model names what its columns read as
        a->setWidth(c.width);
        // These identifiers are expressions such as PRIVILEGES(USER) rather than column names, and
        // they carry "quote" = "NO"; the key's identifier above is a plain column name and has no
        // such entry.
        a->setUserInfo(core::Dictionary::with(
            {{QStringLiteral("identifier"), core::str(QString::fromLatin1(c.identifier))},
             {QStringLiteral("quote"), core::str(QStringLiteral("NO"))}}));
        view->addAttribute(a);
    }
    // Added once complete; convert() then finds it by name for the "extra" relationship.
    _fbmodel->addEntity(view);
}

// Passes only the name on, because the builders also fill link entities, which are known by name
// and not by a class.
void OBModelConverter::addAttributeToClass(const OBAttribute &attribute, const OBClass &obClass)
{
    addAttributeToClassNamed(attribute, obClass.name());
}

// Searches the model under construction, so the answer depends on how far the conversion has come.
// Null means there is no such entity yet, which convert() uses to decide whether to add a link
// entity.
core::Ref<FBEntity> OBModelConverter::entityNamed(const QString &name) const
{
    return _fbmodel->entityNamed(name);
}

// Compares addresses, so the class must come from the object model being converted; an equal copy
// from another model does not match.
bool OBModelConverter::isRoleClass(const OBClass *obClass) const
{
    return _roleClasses.count(obClass) != 0;
}

} // namespace modelry
