/*
 * Keeps one tree of model classes consistent while it is read, written, renamed and cut. Children
 * sit in two dictionaries keyed by simple name, and a raw back pointer in the child leads to its
 * owner. When a child is replaced or removed, the dictionary is updated first, and then
 * forgetTreeIn clears attributes of the remaining classes that point into the departing tree.
 * Questions that concern the whole model climb to the outermost class, because that is where the
 * model pointer is read; without a model, the outermost tree serves as the container.
 */
#include "OBClass.h"

#include "ModelSupport_p.h"
#include "OBAttribute.h"
#include "OBModel.h"

#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

#include <algorithm>
#include <unordered_set>

namespace modelry {

CORE_DEFINE_CLASS(OBClass, core::Object, "OBClass")
{
    c.method("name", &OBClass::name);
    c.method("path", &OBClass::path);
    c.method("numberOfAttributes", &OBClass::numberOfAttributes);
}

namespace {

// Copies the children into owning references in dictionary order, so a recursive walk holds them
// itself and does not iterate the live dictionary.
std::vector<core::Ref<OBClass>> classesOf(const core::Dictionary &dictionary)
{
    std::vector<core::Ref<OBClass>> out;
    out.reserve(size_t(dictionary.count()));
    for (const auto &e : dictionary)
        out.push_back(core::cast<OBClass>(e.value));
    return out;
}

} // namespace

OBClass::OBClass()
    : _subClasses(core::make<core::MutableDictionary>()),
      _roles(core::make<core::MutableDictionary>())
{
}

OBClass::~OBClass()
{
    // Children can outlive this class through references held elsewhere. Their back pointers are
    // raw, so they would dangle if they were not reset here.
    for (const auto &e : *_subClasses)
        core::cast<OBClass>(e.value)->_superClass = nullptr;
    for (const auto &e : *_roles)
        core::cast<OBClass>(e.value)->_parentClass = nullptr;
}

// Recurses so that a child is complete, name included, before its owner stores it under that name.
// The model serves to resolve attribute types; the new tree is not attached to it here. An
// attribute that names a class of the tree being read can therefore come back nil, and it is
// postponed together with its holder.
core::Ref<OBClass>
OBClass::initWithPropertyListPostponeModel(const core::Ref<core::Dictionary> &propertyList,
                                           const core::Ref<core::MutableArray> &postpone,
                                           const OBModel *model)
{
    CORE_ASSERT(propertyList && postpone);
    const core::Dictionary &dic = *propertyList;
    auto obClass = core::make<OBClass>();
    obClass->setName(detail::textEntry(dic, QStringLiteral("name")));
    // The role mode travels as a decimal number in text form, the same form propertyList writes.
    obClass->_roleMode =
        ROLEMODE(core::String(detail::textEntry(dic, QStringLiteral("roleMode"))).intValue());
    if (auto attributes = detail::arrayEntry(dic, QStringLiteral("attributes"))) {
        for (const auto &element : *attributes) {
            auto attributeDic = detail::dictionaryElement(element, QStringLiteral("attribute"));
            if (auto attribute = OBAttribute::initWithPropertyListModel(attributeDic, model))
                obClass->addAttribute(attribute);
            else
                postpone->addObject(
                    core::Dictionary::with({{QStringLiteral("class"), obClass},
                                            {QStringLiteral("attributeDic"), attributeDic}}));
        }
    }
    if (auto subClasses = detail::arrayEntry(dic, QStringLiteral("subClasses")))
        for (const auto &element : *subClasses)
            obClass->addSubClass(initWithPropertyListPostponeModel(
                detail::dictionaryElement(element, QStringLiteral("class")), postpone, model));
    if (auto roles = detail::arrayEntry(dic, QStringLiteral("roles")))
        for (const auto &element : *roles)
            obClass->addRole(initWithPropertyListPostponeModel(
                detail::dictionaryElement(element, QStringLiteral("class")), postpone, model));
    return obClass;
}

// Writes the tree recursively under the keys that initWithPropertyListPostponeModel reads. A null
// name becomes an empty string, and a class without children still gets empty lists.
core::Ref<core::Dictionary> OBClass::propertyList() const
{
    auto dic = core::make<core::MutableDictionary>();
    dic->setObjectForKey(core::str(_name.isNull() ? QStringLiteral("") : _name),
                         QStringLiteral("name"));
    auto attributes = core::make<core::MutableArray>();
    for (const auto &a : _attributes)
        attributes->addObject(a->propertyList());
    dic->setObjectForKey(attributes, QStringLiteral("attributes"));
    for (const auto &[key, children] : {std::pair{QStringLiteral("subClasses"), _subClasses},
                                        std::pair{QStringLiteral("roles"), _roles}}) {
        auto list = core::make<core::MutableArray>();
        for (const auto &e : *children)
            list->addObject(core::cast<OBClass>(e.value)->propertyList());
        dic->setObjectForKey(list, key);
    }
    // The role mode is written just for a class held as a role; a root class or sub-class leaves
    // the key out.
    if (_parentClass)
        dic->setObjectForKey(core::str(QString::number(int(_roleMode))),
                             QStringLiteral("roleMode"));
    return dic;
}

void OBClass::setName(const QString &name)
{
    // The owner must move its entry while _name still holds the old key. A parent takes precedence
    // over the model, which keeps root classes under their names.
    if (OBClass *owner = parent())
        owner->renameChildFromTo(_name, name);
    else if (_model)
        _model->renameClassFromTo(_name, name);
    _name = name;
}

// Changes keys and leaves the name of the renamed child alone; setName stores that afterwards. A
// different child already filed under the new name is pushed out, loses both back pointers and is
// then forgotten by the classes that stay.
void OBClass::renameChildFromTo(const QString &oldName, const QString &newName)
{
    for (core::MutableDictionary *children : {_subClasses.get(), _roles.get()}) {
        if (auto replaced =
                core::cast<OBClass>(detail::renameKeyInPlace(*children, oldName, newName))) {
            replaced->_superClass = replaced->_parentClass = nullptr;
            forgetTreeIn(*replaced, containerScope());
        }
    }
}

core::Ref<OBClass> OBClass::childWithName(const QString &name) const
{
    if (auto sub = core::cast<OBClass>(_subClasses->objectForKey(name)))
        return sub;
    return core::cast<OBClass>(_roles->objectForKey(name));
}

// Takes one name per call and recurses with the rest: for "A.B.C" it finds child A here, then asks
// A for "B.C". A missing step ends the search with nil. Names are cut at the first dot, so a child
// whose own name contains a dot cannot be reached this way.
core::Ref<OBClass> OBClass::classWithPath(const QString &path) const
{
    if (path.isNull())
        return {};
    const qsizetype dot = path.indexOf(u'.');
    core::Ref<OBClass> child = childWithName(dot < 0 ? path : path.left(dot));
    if (!child || dot < 0)
        return child;
    return child->classWithPath(path.mid(dot + 1));
}

QString OBClass::path() const
{
    const OBClass *owner = parent();
    return owner ? owner->path() + u'.' + _name : _name;
}

OBClass *OBClass::parent() const
{
    return _superClass ? _superClass : _parentClass;
}

// Stops at the first class without a super class, even if that class has a parent class. For a
// sub-class S of role R in class A, root gives R while outermost gives A.
OBClass *OBClass::root()
{
    OBClass *c = this;
    while (c->_superClass)
        c = c->_superClass;
    return c;
}

// The caller sets the back pointer afterwards, since this method does not know whether the child
// becomes a sub-class or a role. The previous holder of the name is fetched before the entry is
// overwritten; its reference keeps it alive while its tree is forgotten.
void OBClass::adoptChild(const core::Ref<OBClass> &child, core::MutableDictionary &children)
{
    CORE_ASSERT(child);
    auto replaced = core::cast<OBClass>(children.objectForKey(child->name()));
    children.setObjectForKey(child, child->name());
    // Adding the same class again must not count as a replacement, or its own back pointers and
    // the references to it would be cleared.
    if (replaced && replaced != child) {
        replaced->_superClass = replaced->_parentClass = nullptr;
        forgetTreeIn(*replaced, containerScope());
    }
}

void OBClass::addSubClass(const core::Ref<OBClass> &subClass)
{
    adoptChild(subClass, *_subClasses);
    subClass->_superClass = this;
}

void OBClass::addRole(const core::Ref<OBClass> &role)
{
    adoptChild(role, *_roles);
    role->_parentClass = this;
}

OBClass *OBClass::outermost()
{
    OBClass *c = this;
    while (OBClass *owner = c->parent())
        c = owner;
    return c;
}

OBModel *OBClass::enclosingModel() const
{
    // The cast is needed because outermost is not const; the climb itself changes nothing.
    return const_cast<OBClass *>(this)->outermost()->_model;
}

// The result holds raw pointers, so it is to be used before the container changes again. Callers
// take it after the departing tree has left the dictionary.
std::vector<OBClass *> OBClass::containerScope()
{
    std::vector<OBClass *> scope;
    auto collect = [&scope](OBClass &c) { scope.push_back(&c); };
    if (OBModel *model = enclosingModel()) {
        for (const auto &c : model->classes())
            c->visitTree(collect);
    } else {
        outermost()->visitTree(collect);
    }
    return scope;
}

void OBClass::visitTree(const std::function<void(OBClass &)> &visitor)
{
    visitor(*this);
    for (const auto &c : classesOf(*_subClasses))
        c->visitTree(visitor);
    for (const auto &c : classesOf(*_roles))
        c->visitTree(visitor);
}

// References inside the departing tree survive. If B leaves with its sub-class C, an attribute of
// B with type C is kept, while an attribute of A with type C is cleared.
void OBClass::forgetTreeIn(OBClass &tree, const std::vector<OBClass *> &scope)
{
    std::unordered_set<const OBClass *> leaving;
    tree.visitTree([&leaving](OBClass &c) { leaving.insert(&c); });
    for (OBClass *c : scope) {
        if (leaving.count(c))
            continue;
        for (const auto &a : c->_attributes) {
            // A base type has no destination class; the null pointer is not in the set, so such an
            // attribute is matched by its role alone.
            if ((a->type() && leaving.count(a->type()->destinationClass())) ||
                leaving.count(a->role()))
                a->clearClassReferences();
        }
    }
}

// Looks for references before changing anything, so a refusal leaves the tree as it was. The
// search covers the child's own tree too, so an attribute of the child that refers to the child
// also refuses the removal.
bool OBClass::removeChildReferences(const core::Ref<OBClass> &child,
                                    core::MutableDictionary &children,
                                    core::Ref<core::Array> *references)
{
    CORE_ASSERT(child);
    core::Ref<core::Array> found;
    if (OBModel *model = enclosingModel()) {
        found = model->referencesForClass(child.get());
    } else {
        auto records = core::make<core::MutableArray>();
        outermost()->referencesForClass(child.get(), *records);
        found = records;
    }
    if (!found->isEmpty()) {
        detail::refuseRemoval(*child, found, references);
        return false;
    }
    // Compares identity, not just the name: another class filed under the same name stays. The
    // result is true in that case as well, because nothing refers to the class.
    if (children.objectForKey(child->name()) == child) {
        child->_superClass = child->_parentClass = nullptr;
        children.removeObjectForKey(child->name());
        forgetTreeIn(*child, containerScope());
    }
    return true;
}

bool OBClass::removeSubClassReferences(const core::Ref<OBClass> &subClass,
                                       core::Ref<core::Array> *references)
{
    return removeChildReferences(subClass, *_subClasses, references);
}

bool OBClass::removeRoleReferences(const core::Ref<OBClass> &role,
                                   core::Ref<core::Array> *references)
{
    return removeChildReferences(role, *_roles, references);
}

void OBClass::addAttribute(const core::Ref<OBAttribute> &attribute)
{
    CORE_ASSERT(attribute);
    _attributes.push_back(attribute);
}

// Takes out the first matching entry; an attribute that is not in the list is ignored.
void OBClass::removeAttribute(const core::Ref<OBAttribute> &attribute)
{
    auto it = std::find(_attributes.begin(), _attributes.end(), attribute);
    if (it != _attributes.end())
        _attributes.erase(it);
}

std::vector<core::Ref<OBClass>> OBClass::subClasses() const
{
    return classesOf(*_subClasses);
}

std::vector<core::Ref<OBClass>> OBClass::roles() const
{
    return classesOf(*_roles);
}

// Walks this class and its whole subtree, appending to one shared array. The records carry the
// holder because OBModel::removeReferences needs it to take the attribute out.
void OBClass::referencesForClass(const OBClass *obClass, core::MutableArray &records) const
{
    for (const auto &a : _attributes)
        if (a->referencesClass(obClass))
            records.addObject(core::Dictionary::with(
                {{QStringLiteral("obclass"), core::Id(const_cast<OBClass *>(this))},
                 {QStringLiteral("attribute"), a}}));
    for (const auto &c : classesOf(*_subClasses))
        c->referencesForClass(obClass, records);
    for (const auto &c : classesOf(*_roles))
        c->referencesForClass(obClass, records);
}

// Stores the class before its children, so a later class of the same name overwrites an earlier
// one; a role thus wins over a sub-class of that name in the same class.
void OBClass::collectAllClasses(core::MutableDictionary &collector) const
{
    collector.setObjectForKey(core::Id(const_cast<OBClass *>(this)), _name);
    for (const auto &c : classesOf(*_subClasses))
        c->collectAllClasses(collector);
    for (const auto &c : classesOf(*_roles))
        c->collectAllClasses(collector);
}

// Does not enter roles, so the sub-classes below a role are left out too.
void OBClass::collectSubClasses(core::MutableDictionary &collector) const
{
    collector.setObjectForKey(core::Id(const_cast<OBClass *>(this)), _name);
    for (const auto &c : classesOf(*_subClasses))
        c->collectSubClasses(collector);
}

} // namespace modelry
