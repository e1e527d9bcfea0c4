/*
 * Keeps an entity's attributes, relationships, actions and values in tables by name, and links the
 * entity into a tree of parents and sub-entities. Adding a property stores it and points it back
 * at the entity; the destructor clears those plain pointers again. Lookups differ in reach: the
 * "Named" forms read one table, the "find" forms go on through the parents, and the
 * "ForDefinition" forms follow dotted paths across relationships. The "all" forms put inherited
 * entries before the entity's own. Keys and class properties are separate arrays that refer to the
 * property objects.
 */
#include "FBEntity.h"

#include "FBAttribute.h"
#include "FBRelationship.h"
#include "FBModel.h"
#include "ModelCoding_p.h"
#include "ModelResources_p.h"
#include "PropertyListValues_p.h"

#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <algorithm>
#include <unordered_set>

namespace keelstone {

CORE_DEFINE_CLASS(FBEntity, core::Object, "FBEntity") {}

namespace {

// Entries of a type other than T are left out, not answered as null, so callers can use each
// result without a test.
template <class T> std::vector<core::Ref<T>> entriesOf(const core::Dictionary &table)
{
    std::vector<core::Ref<T>> out;
    out.reserve(size_t(table.count()));
    for (const auto &e : table)
        if (auto v = core::cast<T>(e.value))
            out.push_back(std::move(v));
    return out;
}

// A nil name is looked up as "", the key under which keyFor stores it. The two must agree, or
// unnamed entries could not be found again.
template <class T> core::Ref<T> entryOf(const core::Dictionary &table, const QString &name)
{
    return core::cast<T>(table.objectForKey(name.isNull() ? QStringLiteral("") : name));
}

// Table keys are the names properties had when added; a nil name is kept as "".
core::Id keyFor(const QString &name)
{
    return core::str(name.isNull() ? QStringLiteral("") : name);
}

template <class T> void append(std::vector<core::Ref<T>> &to, const std::vector<core::Ref<T>> &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// A relationship may have no destination yet when an error text is built from it; the name is then
// nil.
QString entityNameOf(const FBEntity *e)
{
    return e ? e->name() : QString();
}

} // namespace

// The tables are made at once because the methods use them without a null test.
FBEntity::FBEntity()
    : _attributeDic(core::make<core::MutableDictionary>()),
      _relationshipDic(core::make<core::MutableDictionary>()),
      _actionDic(core::make<core::MutableDictionary>()),
      _valueDic(core::make<core::MutableDictionary>())
{
}

FBEntity::~FBEntity()
{
    // Properties and sub-entities can outlive the entity through other references, while their way
    // back is a plain pointer. It is cleared only where it still names this entity, so a property
    // since added to another entity keeps its new owner.
    for (const auto &a : entriesOf<FBAttribute>(*_attributeDic))
        if (a->entity() == this)
            a->setEntity(nullptr);
    for (const auto &r : entriesOf<FBRelationship>(*_relationshipDic))
        if (r->entity() == this)
            r->setEntity(nullptr);
    for (const auto &a : entriesOf<FBAction>(*_actionDic))
        if (a->entity() == this)
            a->setEntity(nullptr);
    for (const auto &v : entriesOf<FBValue>(*_valueDic))
        if (v->entity() == this)
            v->setEntity(nullptr);
    for (const auto &s : _subEntities)
        if (s->_parentEntity == this)
            s->_parentEntity = nullptr;
}

// Attributes

void FBEntity::addAttribute(const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute);
    const QString &name = attribute->name();
    // The name must be free among attributes and relationships alike, those of the parents
    // included. The test comes before the table is touched, so a refused attribute leaves the
    // entity as it was.
    if (findAttributeNamed(name) || findRelationshipNamed(name))
        detail::raiseModelText(QStringLiteral("PropertyExistsMessage"), {name, _name});
    _attributeDic->setObjectForKey(attribute, keyFor(name));
    attribute->setEntity(this);
}

void FBEntity::removeAttribute(const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute);
    // The entry is found by the present name, so the attribute must still carry the name it was
    // added under.
    _attributeDic->removeObjectForKey(keyFor(attribute->name()));
}

core::Ref<FBAttribute> FBEntity::attributeNamed(const QString &name) const
{
    return entryOf<FBAttribute>(*_attributeDic, name);
}

std::vector<core::Ref<FBAttribute>> FBEntity::attributes() const
{
    auto all = entriesOf<FBAttribute>(*_attributeDic);
    // Flattened attributes are taken out here; attributesIncludingFlattened answers both kinds.
    std::erase_if(all, [](const core::Ref<FBAttribute> &a) { return a->isFlattened(); });
    return all;
}

std::vector<core::Ref<FBAttribute>> FBEntity::attributesIncludingFlattened() const
{
    return entriesOf<FBAttribute>(*_attributeDic);
}

QStringList FBEntity::attributeNames() const
{
    QStringList names;
    // The names are the table keys, so they are those the attributes had when added, and flattened
    // attributes are among them.
    for (const auto &e : *_attributeDic)
        names.append(core::textOf(e.key));
    return names;
}

std::vector<core::Ref<FBAttribute>> FBEntity::allAttributes() const
{
    if (_parentEntity) {
        auto all = _parentEntity->allAttributes();
        // The own attributes follow the inherited ones, without the entity's first primary key
        // attribute. If there is no such key, the comparison is with null and drops nothing.
        core::Ref<FBAttribute> key = primaryKeyAttribute();
        for (const auto &a : attributes())
            if (a != key)
                all.push_back(a);
        return all;
    }
    auto all = attributes();
    std::vector<size_t> positions;
    const core::Ref<core::Array> keys = primaryKeyAttributes();
    for (const core::Id &k : *keys) {
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const core::Ref<FBAttribute> &a) { return a == k; });
        if (it == all.end())
            return all; // a key outside the list: no reordering at all
        positions.push_back(size_t(it - all.begin()));
    }
    // Moving an entry to the front shifts only the entries before it, so in ascending order the
    // positions still to come stay right. The keys end up in front with the last one foremost:
    // from a, b, c, d with keys at 1 and 3 come b, a, c, d and then d, b, a, c.
    std::sort(positions.begin(), positions.end());
    for (size_t p : positions) {
        if (p == 0)
            continue;
        core::Ref<FBAttribute> a = all[p];
        all.erase(all.begin() + qsizetype(p));
        all.insert(all.begin(), a);
    }
    return all;
}

core::Ref<FBAttribute> FBEntity::attributeForDefinition(const QString &definition) const
{
    // The whole text is tried as a name first, so an attribute with a dot in its name is found
    // before the text is read as a path.
    if (auto a = findAttributeNamed(definition))
        return a;
    // Each call takes one step off the path: for "order.item.price" this entity or a parent
    // supplies "order", and its destination resolves "item.price". A step without relationship or
    // destination ends the search with nil.
    qsizetype dot = definition.indexOf(u'.');
    if (dot < 0)
        return {};
    core::Ref<FBRelationship> r = findRelationshipNamed(definition.left(dot), false, false);
    if (!r || !r->destinationEntity())
        return {};
    return r->destinationEntity()->attributeForDefinition(definition.mid(dot + 1));
}

core::Ref<FBAttribute> FBEntity::findAttributeNamed(const QString &name, bool allowPaths,
                                                    bool searchInSubEntities) const
{
    core::Ref<FBAttribute> found = allowPaths ? attributeForDefinition(name) : attributeNamed(name);
    // The parents are asked only when the entity has no match itself, so an own attribute hides an
    // inherited one of the same name.
    if (!found && _parentEntity)
        found = _parentEntity->findAttributeNamed(name, allowPaths);
    // An entity with nothing below it keeps the result found above, which is where the recursion
    // ends. Otherwise the first sub-entity with a match decides.
    if (searchInSubEntities && !_subEntities.empty()) {
        // The sub-entities answer for the receiver: each reaches it through its parents.
        found = nullptr;
        for (const auto &sub : _subEntities)
            if ((found = sub->findAttributeNamed(name, allowPaths, true)))
                break;
    }
    return found;
}

// Relationships

void FBEntity::addRelationship(const core::Ref<FBRelationship> &relationship)
{
    CORE_ASSERT(relationship);
    const QString &name = relationship->name();
    // Unlike addAttribute, this looks only at the entity's own tables, so a relationship may reuse
    // a name from a parent. A find from here then answers the nearer one.
    if (attributeNamed(name) || relationshipNamed(name))
        detail::raiseModelText(
            QStringLiteral("RelationshipExistsMessage"),
            {entityNameOf(relationship->destinationEntity().get()), name, _name});
    _relationshipDic->setObjectForKey(relationship, keyFor(name));
    relationship->setEntity(this);
}

void FBEntity::removeRelationship(const core::Ref<FBRelationship> &relationship)
{
    CORE_ASSERT(relationship);
    // As with attributes, the relationship must still have the name it was added under.
    _relationshipDic->removeObjectForKey(keyFor(relationship->name()));
}

core::Ref<FBRelationship> FBEntity::relationshipNamed(const QString &name) const
{
    return entryOf<FBRelationship>(*_relationshipDic, name);
}

std::vector<core::Ref<FBRelationship>> FBEntity::relationships() const
{
    return entriesOf<FBRelationship>(*_relationshipDic);
}

core::Ref<FBRelationship> FBEntity::relationshipForDefinition(const QString &definition) const
{
    // A relationship whose full name matches wins before the text is split at its first dot.
    if (auto r = relationshipNamed(definition))
        return r;
    qsizetype dot = definition.indexOf(u'.');
    if (dot < 0)
        return {};
    // Every step must be an own relationship of the entity reached.
    core::Ref<FBRelationship> first = relationshipNamed(definition.left(dot));
    if (!first || !first->destinationEntity())
        return {};
    return first->destinationEntity()->relationshipForDefinition(definition.mid(dot + 1));
}

core::Ref<FBRelationship> FBEntity::findRelationshipNamed(const QString &name, bool allowPaths,
                                                          bool searchInSubEntities) const
{
    core::Ref<FBRelationship> found =
        allowPaths ? relationshipForDefinition(name) : relationshipNamed(name);
    if (!found && _parentEntity)
        found = _parentEntity->findRelationshipNamed(name);
    if (searchInSubEntities && !_subEntities.empty()) {
        found = nullptr;
        for (const auto &sub : _subEntities)
            if ((found = sub->findRelationshipNamed(name, allowPaths, true)))
                break;
    }
    return found;
}

std::vector<core::Ref<FBRelationship>> FBEntity::allRelationships() const
{
    std::vector<core::Ref<FBRelationship>> all;
    if (_parentEntity)
        all = _parentEntity->allRelationships();
    // Nothing is hidden in this list: a relationship that reuses a parent's name stands beside the
    // inherited one.
    append(all, relationships());
    return all;
}

std::vector<core::Ref<FBRelationship>> FBEntity::relationshipsVisitChildren() const
{
    // The own relationships come first, then the whole branch of one sub-entity before the next is
    // begun.
    auto all = relationships();
    for (const auto &sub : _subEntities)
        append(all, sub->relationshipsVisitChildren());
    return all;
}

std::vector<core::Ref<FBRelationship>> FBEntity::allRelationshipsVisitChildren() const
{
    std::vector<core::Ref<FBRelationship>> out;
    // The entity's own relationships occur in both lists. The set of pointers lets each through
    // once, and the order is that of first appearance: inherited, own, then those of the
    // sub-entities.
    std::unordered_set<const FBRelationship *> seen;
    auto add = [&](const std::vector<core::Ref<FBRelationship>> &list) {
        for (const auto &r : list)
            if (seen.insert(r.get()).second)
                out.push_back(r);
    };
    add(allRelationships());
    add(relationshipsVisitChildren());
    return out;
}

std::vector<core::Ref<FBRelationship>> FBEntity::toOneRelationships() const
{
    // Inherited relationships take part, since the filter runs over allRelationships and not over
    // the own table.
    auto all = allRelationships();
    std::erase_if(all, [](const core::Ref<FBRelationship> &r) { return r->isToMany(); });
    return all;
}

std::vector<core::Ref<FBRelationship>> FBEntity::toManyRelationships() const
{
    auto all = allRelationships();
    std::erase_if(all, [](const core::Ref<FBRelationship> &r) { return !r->isToMany(); });
    return all;
}

std::vector<core::Ref<FBRelationship>>
FBEntity::allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities() const
{
    auto all = allRelationships();
    // What stays is to-one, mandatory and aimed at a known destination that has no sub-entities
    // and is no view. A relationship without destination is dropped, as nothing can be said about
    // its target.
    std::erase_if(all, [](const core::Ref<FBRelationship> &r) {
        const auto &d = r->destinationEntity();
        return r->isToMany() || !r->isMandatory() || !d || !d->subEntities().empty() ||
               d->isViewEntity();
    });
    return all;
}

std::vector<core::Ref<FBRelationship>> FBEntity::allOptionalToOneClassRelationships() const
{
    auto all = allRelationships();
    // Here a missing destination does not exclude a relationship; only a destination known to be a
    // view does. That differs from the mandatory form above, which requires one.
    std::erase_if(all, [](const core::Ref<FBRelationship> &r) {
        const auto &d = r->destinationEntity();
        return r->isToMany() || r->isMandatory() || (d && d->isViewEntity());
    });
    return all;
}

// Actions and values: one registry of entity operations, a table by name per kind, the
// find and all forms searched through the parents.

namespace {

template <class T>
void addOperation(FBEntity &entity, core::MutableDictionary &table, const core::Ref<T> &op)
{
    CORE_ASSERT(op);
    // Only this entity's table of the same kind is checked. An action and a value may therefore
    // share a name, and either may reuse a name from a parent.
    if (entryOf<T>(table, op->name()))
        detail::raiseModelText(QStringLiteral("PropertyExistsMessage"),
                               {op->name(), entity.name()});
    table.setObjectForKey(op, keyFor(op->name()));
    op->setEntity(&entity);
}

template <class T, class Table>
core::Ref<T> findOperation(const FBEntity *entity, const QString &name, Table table)
{
    // The walk starts at the entity itself, so the nearest operation wins over one of the same
    // name further up.
    for (; entity; entity = entity->parentEntity())
        if (auto op = entryOf<T>(*table(entity), name))
            return op;
    return nullptr;
}

template <class T, class Table>
std::vector<core::Ref<T>> allOperations(const FBEntity *entity, Table table)
{
    std::vector<core::Ref<T>> all;
    // Parents are gathered first by recursion. Unlike in findOperation, an operation of the same
    // name further up is not hidden and stays in the list.
    if (auto parent = entity->parentEntity())
        all = allOperations<T>(parent, table);
    append(all, entriesOf<T>(*table(entity)));
    return all;
}

} // namespace

void FBEntity::addAction(const core::Ref<FBAction> &action)
{
    addOperation(*this, *_actionDic, action);
}

void FBEntity::removeAction(const core::Ref<FBAction> &action)
{
    CORE_ASSERT(action);
    _actionDic->removeObjectForKey(keyFor(action->name()));
}

std::vector<core::Ref<FBAction>> FBEntity::actions() const
{
    return entriesOf<FBAction>(*_actionDic);
}

core::Ref<FBAction> FBEntity::actionNamed(const QString &name) const
{
    return entryOf<FBAction>(*_actionDic, name);
}

core::Ref<FBAction> FBEntity::findActionNamed(const QString &name) const
{
    // The lambda is written inside the member because that gives it access to the private table;
    // the free helper it is handed to has none.
    return findOperation<FBAction>(this, name, [](const FBEntity *e) { return e->_actionDic; });
}

std::vector<core::Ref<FBAction>> FBEntity::allActions() const
{
    return allOperations<FBAction>(this, [](const FBEntity *e) { return e->_actionDic; });
}

void FBEntity::addValue(const core::Ref<FBValue> &value)
{
    addOperation(*this, *_valueDic, value);
}

void FBEntity::removeValue(const core::Ref<FBValue> &value)
{
    CORE_ASSERT(value);
    _valueDic->removeObjectForKey(keyFor(value->name()));
}

std::vector<core::Ref<FBValue>> FBEntity::values() const
{
    return entriesOf<FBValue>(*_valueDic);
}

core::Ref<FBValue> FBEntity::valueNamed(const QString &name) const
{
    return entryOf<FBValue>(*_valueDic, name);
}

core::Ref<FBValue> FBEntity::findValueNamed(const QString &name) const
{
    return findOperation<FBValue>(this, name, [](const FBEntity *e) { return e->_valueDic; });
}

std::vector<core::Ref<FBValue>> FBEntity::allValues() const
{
    return allOperations<FBValue>(this, [](const FBEntity *e) { return e->_valueDic; });
}

// Keys, class properties, user info

namespace {

// A nil array is answered as an empty one, which lets callers such as isPrimaryKey loop over it
// without a test.
core::Ref<core::Array> orEmpty(const core::Ref<core::Array> &a)
{
    return a ? a : core::make<core::Array>();
}

QStringList namesOf(const core::Ref<core::Array> &properties)
{
    QStringList names;
    if (!properties)
        return names;
    for (const core::Id &p : *properties) {
        // Objects that are neither attribute nor relationship are passed over, so the list of
        // names can be shorter than the array.
        if (auto a = core::cast<FBAttribute>(p))
            names.append(a->name());
        else if (auto r = core::cast<FBRelationship>(p))
            names.append(r->name());
    }
    return names;
}

} // namespace

core::Ref<core::Array> FBEntity::classProperties() const
{
    return orEmpty(_classProperties);
}

QStringList FBEntity::classPropertyNames() const
{
    return namesOf(_classProperties);
}

core::Ref<core::Array> FBEntity::primaryKeyAttributes() const
{
    return orEmpty(_primaryKeyAttributes);
}

QStringList FBEntity::primaryKeyAttributeNames() const
{
    return namesOf(_primaryKeyAttributes);
}

core::Ref<FBAttribute> FBEntity::primaryKeyAttribute() const
{
    // Of a key made of several attributes only the first is answered; primaryKeyAttributes gives
    // the whole key.
    return _primaryKeyAttributes ? core::cast<FBAttribute>(_primaryKeyAttributes->firstObject())
                                 : nullptr;
}

QString FBEntity::primaryKeyAttributeName() const
{
    auto key = primaryKeyAttribute();
    return key ? key->name() : QString();
}

core::Ref<core::Array> FBEntity::attributesUsedForLocking() const
{
    return orEmpty(_lockingAttributes);
}

void FBEntity::addUserInfoKeyValue(const QString &key, const core::Id &value)
{
    // A mutable dictionary is changed in place, so others that hold it see the new entry. An
    // immutable one is copied first and the copy is kept, which leaves the original unchanged.
    auto info = core::cast<core::MutableDictionary>(_userInfo);
    if (!info) {
        info = _userInfo ? core::cast<core::MutableDictionary>(_userInfo->mutableCopy())
                         : core::make<core::MutableDictionary>();
        _userInfo = info;
    }
    info->setObjectForKey(value, key);
}

// Inheritance

void FBEntity::addSubEntity(const core::Ref<FBEntity> &entity)
{
    CORE_ASSERT(entity);
    // The parent owns its sub-entities, while the way back is a plain pointer; owning references
    // in both directions would keep the two alive for good.
    _subEntities.push_back(entity);
    entity->_parentEntity = this;
}

void FBEntity::removeSubEntity(const core::Ref<FBEntity> &entity)
{
    CORE_ASSERT(entity);
    // An entity that has since been put under another parent keeps that parent; it only leaves
    // this list.
    if (entity->_parentEntity == this)
        entity->_parentEntity = nullptr;
    auto it = std::find(_subEntities.begin(), _subEntities.end(), entity);
    if (it != _subEntities.end())
        _subEntities.erase(it);
}

FBEntity *FBEntity::rootEntity() const
{
    const FBEntity *e = this;
    // An entity without parent is its own root. The parent chain must not form a cycle, or this
    // walk would not end.
    while (e->_parentEntity)
        e = e->_parentEntity;
    return const_cast<FBEntity *>(e);
}

std::vector<core::Ref<FBEntity>> FBEntity::subEntitiesVisitChildren() const
{
    // The direct sub-entities come first, then what lies below each. For A over B and C, with D
    // under B, the answer is B, C, D.
    auto all = _subEntities;
    for (const auto &sub : _subEntities)
        append(all, sub->subEntitiesVisitChildren());
    return all;
}

bool FBEntity::isKindOfEntity(const FBEntity *entity) const
{
    // An entity counts as a kind of itself. A null argument answers false, because the loop ends
    // before e could equal it.
    for (const FBEntity *e = this; e; e = e->_parentEntity)
        if (e == entity)
            return true;
    return false;
}

bool FBEntity::isViewEntity() const
{
    // The mark is an entry of the user info, so an entity without user info is no view.
    return _userInfo && _userInfo->stringForKey(u"kind") == u"view";
}

bool FBEntity::isValidPropertyKey(const QString &key) const
{
    // The attribute may be given as a dotted path, so a key that leads through relationships to
    // another entity's attribute is valid too.
    return findAttributeNamed(key, true) || findRelationshipNamed(key);
}

core::Class *FBEntity::objectClass() const
{
    core::Class *base = core::Class::named(QStringLiteral("FBObject"));
    // Null is answered only when FBObject itself is not registered. A class name that is empty,
    // unknown or unsuitable falls back to FBObject.
    if (!base)
        return nullptr;
    core::Class *named = _className.isEmpty() ? nullptr : core::Class::named(_className);
    // Only a stored-object class may be made from a model's class name.
    if (named && named->isSubclassOfClass(base) && named->canCreateInstances())
        return named;
    return base;
}

QString FBEntity::description() const
{
    return core::Object::description() + u' ' + detail::textOrNil(_name);
}

core::Ref<core::Dictionary> FBEntity::propertyList() const
{
    using namespace detail;
    // Nil texts are written as "", so name, class name and external name have an entry even when
    // they are not set.
    auto orEmptyText = [](const QString &t) {
        return core::str(t.isNull() ? QStringLiteral("") : t);
    };
    auto pl = core::make<core::MutableDictionary>();
    pl->setObjectForKey(orEmptyText(_name), QStringLiteral("name"));
    pl->setObjectForKey(orEmptyText(_className), QStringLiteral("className"));
    pl->setObjectForKey(orEmptyText(_externalName), QStringLiteral("externalName"));
    pl->setObjectForKey(_userInfo ? core::Id(_userInfo) : core::Id(core::make<core::Dictionary>()),
                        QStringLiteral("userInfo"));
    pl->setObjectForKey(core::make<core::Dictionary>(),
                        QStringLiteral("fetchSpecificationDictionary"));
    pl->setObjectForKey(attributesPropertyList(), QStringLiteral("attributes"));
    pl->setObjectForKey(relationshipPropertyList(), QStringLiteral("relationships"));
    // Properties are listed by name here, while their full entries stand under "attributes" and
    // "relationships".
    pl->setObjectForKey(plTexts(classPropertyNames()), QStringLiteral("classProperties"));
    pl->setObjectForKey(plTexts(primaryKeyAttributeNames()),
                        QStringLiteral("primaryKeyAttributes"));
    pl->setObjectForKey(plTexts(namesOf(_lockingAttributes)), QStringLiteral("lockingAttributes"));
    if (_parentEntity)
        pl->setObjectForKey(orEmptyText(_parentEntity->name()), QStringLiteral("parent"));
    return pl;
}

core::Ref<core::Array> FBEntity::attributesPropertyList() const
{
    std::vector<core::Id> entries;
    // Flattened attributes are included; their entries carry the definition path in place of a
    // column name.
    for (const auto &a : attributesIncludingFlattened())
        entries.push_back(a->propertyList());
    return core::Array::with(std::move(entries));
}

core::Ref<core::Array> FBEntity::relationshipPropertyList() const
{
    std::vector<core::Id> entries;
    for (const auto &r : relationships())
        entries.push_back(r->propertyList());
    return core::Array::with(std::move(entries));
}

void FBEntity::encodeWithCoder(core::Coder &coder) const
{
    // initWithCoder reads these items in the same sequence, so an item added, removed or moved
    // here must be changed there as well.
    coder.encodeString(_name);
    coder.encodeString(_className);
    coder.encodeString(_externalName);
    coder.encodeObject(core::Id(_model));
    coder.encodeObject(_attributeDic);
    coder.encodeObject(_relationshipDic);
    coder.encodeObject(_actionDic);
    coder.encodeObject(_valueDic);
    coder.encodeObject(_classProperties);
    coder.encodeObject(_primaryKeyAttributes);
    coder.encodeObject(_lockingAttributes);
    coder.encodeObject(_userInfo);
    coder.encodeObject(core::MutableArray::withRefs(_subEntities));
    coder.encodeObject(core::Id(_parentEntity));
    coder.encodeBool(_isAbstract);
}

void FBEntity::initWithCoder(core::Coder &coder)
{
    using namespace detail;
    _name = coder.decodeString();
    _className = coder.decodeString();
    _externalName = coder.decodeString();
    // The model is held by a plain pointer and is therefore read as a back reference, as is the
    // parent further down.
    _model = decodeBackReference<FBModel>(coder);
    _attributeDic = decodeTable<FBAttribute>(coder);
    _relationshipDic = decodeTable<FBRelationship>(coder);
    _actionDic = decodeTable<FBAction>(coder);
    _valueDic = decodeTable<FBValue>(coder);
    _classProperties = coder.decodeObjectOfClass<core::Array>();
    _primaryKeyAttributes = coder.decodeObjectOfClass<core::Array>();
    _lockingAttributes = coder.decodeObjectOfClass<core::Array>();
    _userInfo = coder.decodeObjectOfClass<core::Dictionary>();
    // Sub-entities left from before are dropped first, so a missing array means none. A foreign
    // object in the array raises an error and is not skipped, since skipping would lose part of
    // the tree unnoticed.
    _subEntities.clear();
    if (auto subs = coder.decodeObjectOfClass<core::Array>()) {
        for (const core::Id &s : *subs) {
            auto sub = core::cast<FBEntity>(s);
            if (!sub)
                raiseDamagedModel(QStringLiteral("a sub-entity is no entity"));
            _subEntities.push_back(sub);
        }
    }
    _parentEntity = decodeBackReference<FBEntity>(coder);
    _isAbstract = decodeFlag(coder);
}

} // namespace keelstone
