/*
 * Converts an attribute to and from its property list and keeps category and role consistent.
 * Reading resolves type and role against the model and gives nil if either fails. Writing stores
 * the category by name, so the list of names has to match the enum.
 */
#include "OBAttribute.h"

#include "ModelSupport_p.h"
#include "OBClass.h"
#include "OBModel.h"
#include "OBType.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace modelry {

CORE_DEFINE_CLASS(OBAttribute, core::Object, "OBAttribute")
{
    c.method("name", &OBAttribute::name);
    c.method("allowsNull", &OBAttribute::allowsNull);
    c.method("info", &OBAttribute::info);
}

core::Ref<OBAttribute>
OBAttribute::initWithPropertyListModel(const core::Ref<core::Dictionary> &propertyList,
                                       const OBModel *model)
{
    CORE_ASSERT(propertyList);
    const core::Dictionary &dic = *propertyList;
    auto attribute = core::make<OBAttribute>();
    attribute->_name = detail::textEntry(dic, QStringLiteral("name"));
    // The category comes before the role, because setRole ignores a role while the category does
    // not allow one.
    attribute->setCategory(categoryForString(detail::textEntry(dic, QStringLiteral("category"))));
    attribute->_type =
        OBType::typeWithNameModel(detail::textEntry(dic, QStringLiteral("type")), model);
    if (!attribute->_type)
        return {};
    const QString allowsNull = detail::textEntry(dic, QStringLiteral("allowsNull"));
    // An absent entry means that null is allowed; "0" forbids it.
    attribute->_allowsNull = allowsNull.isNull() || core::String(allowsNull).intValue() > 0;
    // Negative widths become 0; cast directly, -5 would turn into 4294967291.
    attribute->_width = std::uint32_t(
        std::max(0, core::String(detail::textEntry(dic, QStringLiteral("width"))).intValue()));
    const QString rolePath = detail::textEntry(dic, QStringLiteral("role"));
    // A path that does not resolve fails the whole attribute, even in a category that would then
    // discard the role.
    if (!rolePath.isNull()) {
        core::Ref<OBClass> role = model ? model->classWithPath(rolePath) : nullptr;
        if (!role)
            return {};
        attribute->setRole(role.get());
    }
    attribute->_info = detail::textEntry(dic, QStringLiteral("info"));
    return attribute;
}

core::Ref<core::Dictionary> OBAttribute::propertyList() const
{
    auto dic = core::make<core::MutableDictionary>();
    // A null name is written as empty text, so the entry is always present.
    dic->setObjectForKey(core::str(_name.isNull() ? QStringLiteral("") : _name),
                         QStringLiteral("name"));
    dic->setObjectForKey(core::str(stringForCategory(_category)), QStringLiteral("category"));
    dic->setObjectForKey(core::str(_type ? _type->name() : QStringLiteral("")),
                         QStringLiteral("type"));
    dic->setObjectForKey(core::str(_allowsNull ? QStringLiteral("1") : QStringLiteral("0")),
                         QStringLiteral("allowsNull"));
    // Zero means no width and is left out; an absent entry is read back as zero.
    if (_width != 0)
        dic->setObjectForKey(core::str(QString::number(_width)), QStringLiteral("width"));
    if (_role)
        dic->setObjectForKey(core::str(_role->path()), QStringLiteral("role"));
    dic->setObjectForKey(core::str(_info.isNull() ? QStringLiteral("") : _info),
                         QStringLiteral("info"));
    return dic;
}

void OBAttribute::setCategory(OBAttributeCategory category)
{
    _category = category;
    // Leaving the many-to-many category drops the role for good; switching back does not restore
    // it.
    if (!allowsRole())
        _role = nullptr;
}

void OBAttribute::setRole(OBClass *role)
{
    if (allowsRole())
        _role = role;
}

bool OBAttribute::allowsWidth() const
{
    return _category == OBCategory_Attribute && _type && _type->details() &&
           _type->details()->objectForKey(QStringLiteral("width"));
}

bool OBAttribute::referencesClass(const OBClass *obClass) const
{
    // The null check matters: without it, a null class would match every attribute that has no
    // role.
    return obClass && ((_type && _type->destinationClass() == obClass) || _role == obClass);
}

void OBAttribute::clearClassReferences()
{
    // Both pointers to classes are cleared, the role here and the destination inside the type, as
    // neither may outlive the model's classes.
    _role = nullptr;
    if (_type)
        _type->clearDestinationClass();
}

const QStringList &OBAttribute::categories()
{
    // The position of a name is its enum value, for example 4 for "References". Reordering the
    // list would change the meaning of values and names alike.
    static const QStringList names = {
        QStringLiteral("Attribute"),           QStringLiteral("Attributes"),
        QStringLiteral("AttributesWithBack"),  QStringLiteral("Reference"),
        QStringLiteral("References"),          QStringLiteral("ReferencesWithBack"),
        QStringLiteral("AttachmentsWithBack"), QStringLiteral("PossessionsWithBack"),
        QStringLiteral("ManyToMany"),          QStringLiteral("History"),
    };
    return names;
}

QString OBAttribute::stringForCategory(OBAttributeCategory category)
{
    // A value outside the list gives an empty string instead of failing.
    return categories().value(qsizetype(category));
}

OBAttributeCategory OBAttribute::categoryForString(const QString &name)
{
    // A missing name is handled like an unknown one and raises.
    const qsizetype index = name.isNull() ? -1 : categories().indexOf(name);
    if (index < 0) {
        // The same text serves as the exception's name and as the key of its localized message.
        const QString key = QStringLiteral("FBInvalidCategoryStringException");
        const core::Id shown = name.isNull() ? core::Id() : core::Id(core::str(name));
        core::Exception::raise(key, core::format(detail::localizedText(key), shown));
    }
    return OBAttributeCategory(index);
}

} // namespace modelry
