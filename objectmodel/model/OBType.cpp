/*
 * Resolves type names to attribute types and lists the names on offer. A name is looked up in the
 * base-type table first and then among the classes of the model, and one of two factories builds
 * the result around either the details or the class. A class type points to its class without
 * owning it, so it depends on the model clearing that pointer in time.
 */
#include "OBType.h"

#include "OBClass.h"
#include "OBModel.h"
#include "ModelSupport_p.h"

#include <persistence/fetching/FBSortOrdering.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace modelry {

CORE_DEFINE_CLASS(OBType, core::Object, "OBType")
{
    c.method("name", &OBType::name);
    c.method("isBaseType", &OBType::isBaseType);
    c.method("isClassType", &OBType::isClassType);
}

core::Ref<OBType> OBType::typeWithNameModel(const QString &name, const OBModel *model)
{
    // The table comes first: a class named like a base type is never a type.
    if (auto details = infoForBaseType(name))
        return initWithNameDetails(name, details);
    // Without a model, base types alone can be resolved.
    if (!model)
        return {};
    auto all = core::make<core::MutableDictionary>();
    // Gathers the classes into a temporary dictionary for this one lookup, so nested classes and
    // roles are found by simple name. An unknown name gives a null class, which initWithClass
    // turns into nil.
    model->collectAllClasses(*all);
    return initWithClass(core::cast<OBClass>(all->objectForKey(name)).get());
}

namespace {

// The names are wrapped as objects because the sort reads the key "description" from the items.
core::Ref<core::Array> sortedByDescription(const QStringList &names)
{
    std::vector<core::Id> items;
    items.reserve(size_t(names.size()));
    for (const QString &n : names)
        items.push_back(core::str(n));
    return keelstone::sortedArrayUsingSortOrderings(
        core::Array::with(std::move(items)),
        core::Array::with(
            {keelstone::FBSortOrdering::sortOrderingWithKey(QStringLiteral("description"), true)}));
}

void appendTexts(QStringList &out, const core::Ref<core::Array> &texts)
{
    for (const auto &t : *texts)
        out << core::textOf(t);
}

} // namespace

// The two groups are sorted separately, so class names follow the base types even where they would
// sort before them.
QStringList OBType::typesForModel(const OBModel *model)
{
    QStringList out;
    QStringList baseNames;
    for (const auto &e : *detail::baseTypes())
        baseNames << core::textOf(e.key);
    appendTexts(out, sortedByDescription(baseNames));
    if (model) {
        auto classes = core::make<core::MutableDictionary>();
        model->collectSubClasses(*classes);
        QStringList classNames;
        for (const auto &e : *classes)
            classNames << core::textOf(e.key);
        appendTexts(out, sortedByDescription(classNames));
    }
    return out;
}

core::Ref<core::Dictionary> OBType::infoForBaseType(const QString &name)
{
    return core::cast<core::Dictionary>(detail::baseTypes()->objectForKey(name));
}

core::Ref<OBType> OBType::initWithNameDetails(const QString &name,
                                              const core::Ref<core::Dictionary> &details)
{
    if (!details)
        return {};
    auto type = core::make<OBType>();
    type->_name = name;
    type->_details = details;
    return type;
}

core::Ref<OBType> OBType::initWithClass(OBClass *destinationClass)
{
    if (!destinationClass)
        return {};
    auto type = core::make<OBType>();
    // The name is copied at this moment, while the class is kept as a plain pointer.
    type->_name = destinationClass->name();
    type->_class = destinationClass;
    return type;
}

void OBType::encodeWithCoder(core::Coder &coder) const
{
    coder.encodeObject(core::str(_name));
    coder.encodeObject(_details);
    coder.encodeObject(core::Id(_class));
}

// Reads in the order encodeWithCoder writes. The third object is decoded although it is dropped,
// so that the coder moves past it and whatever follows is read from the right place.
void OBType::initWithCoder(core::Coder &coder)
{
    _name = core::textOf(coder.decodeObject());
    _details = coder.decodeObjectOfClass<core::Dictionary>();
    // A class can only come back as nil: nothing would own it here.
    _class = nullptr;
    (void)coder.decodeObject();
}

} // namespace modelry
