/*
 * Manages the forest of root classes in a dictionary keyed by name and keeps references between
 * trees valid as roots come and go. Reading a property list first empties the model, then adds the
 * class trees one by one, and at the end retries attributes whose types could not be resolved
 * earlier. A root that is removed or pushed out by its name passes through forgetRoot after
 * leaving the dictionary, so that the remaining classes drop their references to it. Searches and
 * collections start at the roots and are passed on to the classes.
 */
#include "OBModel.h"

#include "ModelSupport_p.h"
#include "OBAttribute.h"
#include "OBClass.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>

namespace modelry {

CORE_DEFINE_CLASS(OBModel, core::Object, "OBModel")
{
    c.method("numberOfClasses", &OBModel::numberOfClasses);
}

OBModel::OBModel() : _classes(core::make<core::MutableDictionary>()) {}

OBModel::~OBModel()
{
    // Classes may outlive the model in someone's hands: none keeps a pointer into it.
    for (const auto &root : classes()) {
        root->_model = nullptr;
        // References between classes of this model are cleared as well: a class kept by someone
        // else may refer to one that is freed along with the model.
        root->visitTree([](OBClass &c) {
            for (const auto &a : c.attributes())
                a->clearClassReferences();
        });
    }
}

core::Ref<OBModel> OBModel::initWithPropertyList(const core::Ref<core::Array> &propertyList)
{
    auto model = core::make<OBModel>();
    model->setPropertyList(propertyList);
    return model;
}

// Three failures end in an error result instead of an exception: unreadable text, a root that
// yields no array, and an entry that setPropertyList rejects. In the last case the half-filled
// model is dropped.
core::Result<core::Ref<OBModel>> OBModel::readPropertyList(QByteArrayView text)
{
    auto read = core::readPropertyList(text);
    if (!read.ok())
        return core::fail(read.error());
    core::Id root = read.value();
    // A dictionary is unwrapped first. Without the "obmodel" entry the array cast below yields
    // nil, and the text is refused.
    if (auto resource = core::cast<core::Dictionary>(root))
        root = resource->objectForKey(QStringLiteral("obmodel"));
    auto classes = core::cast<core::Array>(root);
    if (!classes)
        return core::fail(QStringLiteral("The object model is no array of classes."));
    auto model = core::make<OBModel>();
    try {
        model->setPropertyList(classes);
    } catch (const core::Exception &e) {
        return core::fail(e.reason());
    }
    return model;
}

void OBModel::setPropertyList(const core::Ref<core::Array> &propertyList)
{
    // Walks the copy that classes() returns, since the loop body removes entries from the
    // dictionary. References need no check because the whole content is going.
    for (const auto &root : classes())
        removeClassWithoutCheck(root);
    if (!propertyList)
        return;
    auto postponed = core::make<core::MutableArray>();
    // Each tree joins the model before the next is read. If A has an attribute of type B and B
    // comes later in the list, B is unknown at first, so the attribute is postponed with A as its
    // holder and resolved below.
    for (const auto &element : *propertyList)
        addClass(OBClass::initWithPropertyListPostponeModel(
            detail::dictionaryElement(element, QStringLiteral("class")), postponed, this));
    for (const auto &record : *postponed) {
        auto pair = core::cast<core::Dictionary>(record);
        auto holder = core::cast<OBClass>(pair->objectForKey(QStringLiteral("class")));
        auto attribute = OBAttribute::initWithPropertyListModel(
            core::cast<core::Dictionary>(pair->objectForKey(QStringLiteral("attributeDic"))), this);
        // An attribute that is still nil is left out. One that resolves now is appended, so it
        // follows those its class got in the first pass.
        if (attribute)
            holder->addAttribute(attribute);
    }
}

core::Ref<core::Array> OBModel::propertyList() const
{
    auto list = core::make<core::MutableArray>();
    for (const auto &c : classes())
        list->addObject(c->propertyList());
    return list;
}

// A class of the same name must be fetched before the entry is overwritten, and forgotten
// afterwards so that the new class is part of the scope. Adding the same class again changes no
// references.
void OBModel::addClass(const core::Ref<OBClass> &obClass)
{
    CORE_ASSERT(obClass);
    auto replaced = core::cast<OBClass>(_classes->objectForKey(obClass->name()));
    obClass->setModel(this);
    _classes->setObjectForKey(obClass, obClass->name());
    if (replaced && replaced != obClass)
        forgetRoot(*replaced);
}

// Expects the root to be out of the dictionary already; the scope is then made up of the classes
// that stay.
void OBModel::forgetRoot(OBClass &root)
{
    root.setModel(nullptr);
    std::vector<OBClass *> scope;
    for (const auto &c : classes())
        c->visitTree([&scope](OBClass &member) { scope.push_back(&member); });
    OBClass::forgetTreeIn(root, scope);
}

void OBModel::removeClassWithoutCheck(const core::Ref<OBClass> &obClass)
{
    // A different class under the same name is left in place.
    if (_classes->objectForKey(obClass->name()) != obClass)
        return;
    _classes->removeObjectForKey(obClass->name());
    forgetRoot(*obClass);
}

// The search comes before any change, so a refused removal leaves the model intact. The caller can
// pass the returned records to removeReferences and try again.
bool OBModel::removeClassReferences(const core::Ref<OBClass> &obClass,
                                    core::Ref<core::Array> *references)
{
    CORE_ASSERT(obClass);
    auto found = referencesForClass(obClass.get());
    if (!found->isEmpty()) {
        detail::refuseRemoval(*obClass, found, references);
        return false;
    }
    obClass->setModel(nullptr);
    removeClassWithoutCheck(obClass);
    return true;
}

core::Ref<core::Array> OBModel::referencesForClass(const OBClass *obClass) const
{
    auto records = core::make<core::MutableArray>();
    for (const auto &c : classes())
        c->referencesForClass(obClass, *records);
    return records;
}

// Takes the records produced by referencesForClass and removes the attributes themselves from
// their holders, not just their types. A record that is no dictionary or has no holder is passed
// over.
void OBModel::removeReferences(const core::Ref<core::Array> &references)
{
    if (!references)
        return;
    for (const auto &record : *references) {
        auto pair = core::cast<core::Dictionary>(record);
        auto holder =
            pair ? core::cast<OBClass>(pair->objectForKey(QStringLiteral("obclass"))) : nullptr;
        if (holder)
            holder->removeAttribute(
                core::cast<OBAttribute>(pair->objectForKey(QStringLiteral("attribute"))));
    }
}

QStringList OBModel::classNames() const
{
    QStringList names;
    for (const auto &e : *_classes)
        names << core::textOf(e.key);
    return names;
}

std::vector<core::Ref<OBClass>> OBModel::classes() const
{
    std::vector<core::Ref<OBClass>> out;
    out.reserve(size_t(_classes->count()));
    for (const auto &e : *_classes)
        out.push_back(core::cast<OBClass>(e.value));
    return out;
}

core::Ref<OBClass> OBModel::classNamed(const QString &name) const
{
    return core::cast<OBClass>(_classes->objectForKey(name));
}

// Collecting into a dictionary merges equal names: roots A and B, with a sub-class B under A,
// count as 2.
qsizetype OBModel::numberOfClassesIncludingAllSubClasses() const
{
    auto all = core::make<core::MutableDictionary>();
    collectSubClasses(*all);
    return all->count();
}

core::Ref<OBClass> OBModel::classWithPath(const QString &path) const
{
    if (path.isNull())
        return {};
    const qsizetype dot = path.indexOf(u'.');
    const QString first = dot < 0 ? path : path.left(dot);
    core::Ref<OBClass> found = classNamed(first);
    // A root wins over a nested class of the same name. For "B.C" with B below root A, the root
    // lookup fails, the collected sub-classes yield B, and B is asked for "C". A role cannot be
    // the first name, as it is not collected.
    if (!found) {
        auto subClasses = core::make<core::MutableDictionary>();
        collectSubClasses(*subClasses);
        found = core::cast<OBClass>(subClasses->objectForKey(first));
    }
    if (!found || dot < 0)
        return found;
    return found->classWithPath(path.mid(dot + 1));
}

// Called by OBClass::setName before the class stores its new name, so this moves the entry and
// leaves the name itself alone.
void OBModel::renameClassFromTo(const QString &oldName, const QString &newName)
{
    if (auto replaced = core::cast<OBClass>(detail::renameKeyInPlace(*_classes, oldName, newName)))
        forgetRoot(*replaced);
}

void OBModel::collectAllClasses(core::MutableDictionary &collector) const
{
    for (const auto &c : classes())
        c->collectAllClasses(collector);
}

void OBModel::collectSubClasses(core::MutableDictionary &collector) const
{
    for (const auto &c : classes())
        c->collectSubClasses(collector);
}

} // namespace modelry
