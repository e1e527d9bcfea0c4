/*
 * Converts an author to and from a property list and defines when two authors count as the same. A
 * field's null state carries the meaning "unset" through both directions: reading yields null for
 * what is absent, and writing leaves null fields out. Equality and hash rest on the name alone, so
 * changing the other fields does not disturb an author kept in a hashed collection.
 */
#include "Author.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

#include <QHash>

namespace tessaline {

CORE_DEFINE_CLASS(Author, core::Object, "Author")
{
    c.method("name", [](Author &a) { return a.name(); });
    c.method("organization", [](Author &a) { return a.organization(); });
    c.method("thanks", [](Author &a) { return a.thanks(); });
    c.method("address", [](Author &a) { return a.address(); });
}

namespace {

const QString NameKey = QStringLiteral("name");
const QString OrganizationKey = QStringLiteral("organization");
const QString ThanksKey = QStringLiteral("thanks");
const QString AddressKey = QStringLiteral("address");

// The text under the key; null (unset) when absent or not a text.
QString field(const core::Dictionary &plist, const QString &key)
{
    const auto text = core::cast<core::String>(plist.objectForKey(key));
    return text ? text->string() : QString();
}

} // namespace

core::Ref<Author> Author::authorWithNameOrganization(const QString &name,
                                                     const QString &organization)
{
    auto author = core::make<Author>();
    author->_name = name;
    author->_organization = organization;
    return author;
}

core::Ref<Author> Author::initWithPropertyList(const core::Ref<core::Dictionary> &plist)
{
    // A nil property list gives an author with all fields unset, not nil.
    auto author = core::make<Author>();
    if (!plist)
        return author;
    author->_name = field(*plist, NameKey);
    author->_organization = field(*plist, OrganizationKey);
    author->_thanks = field(*plist, ThanksKey);
    author->_address = field(*plist, AddressKey);
    return author;
}

core::Ref<core::Dictionary> Author::propertyList() const
{
    auto plist = core::MutableDictionary::with();
    // The first pair names its type so that the list's type can be deduced; the braced ones after
    // it convert to that.
    for (const auto &[key, value] : {std::pair{NameKey, _name},
                                     {OrganizationKey, _organization},
                                     {ThanksKey, _thanks},
                                     {AddressKey, _address}})
        if (!value.isNull())
            plist->setObjectForKey(core::str(value), key);
    return plist;
}

bool Author::isEqual(const core::Object *other) const
{
    // The cast yields null for nil and for objects of other classes, which are thus unequal.
    const auto *author = dynamic_cast<const Author *>(other);
    return author && author->_name == _name;
}

size_t Author::hash() const
{
    return qHash(_name);
}

} // namespace tessaline
