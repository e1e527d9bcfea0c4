/*
 * Stores a text under the key "text" and finds the section it belongs to by a fetch, through which
 * it answers which root object to present or print.
 */
#include "Body.h"

#include "Section.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(Body, keelstone::FBObject, "Body")
{
    c.method("string", [](Body &b) { return b.string(); });
    c.method("setString:", &Body::setString);
    c.method("presentableRootObject", [](Body &b) { return core::Id(b.presentableRootObject()); });
    c.method("printableRootObject", [](Body &b) { return core::Id(b.printableRootObject()); });
}

Body::Body() = default;
Body::~Body() = default;

QString Body::string()
{
    return core::textOf(valueForKey(QStringLiteral("text")));
}

void Body::setString(const QString &string)
{
    // A null string clears the value, while an empty one is stored as an empty text.
    takeValueForKey(string.isNull() ? nullptr : core::str(string), QStringLiteral("text"));
}

core::Ref<keelstone::FBObject> Body::owningSection()
{
    // The link is followed backwards, from the section's "bodyId" to this primary key, so each
    // call fetches again. Without an editing context there is nothing to ask and the result is
    // nil.
    const core::Ref<keelstone::FBEditingContext> &context = editingContext();
    if (!context)
        return {};
    const auto query =
        keelstone::FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            QStringLiteral("Section"),
            keelstone::FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                QStringLiteral("bodyId"), core::Selector("isEqualTo:"), primaryKey()),
            {});
    const core::Ref<core::Array> found = context->objectsWithFetchSpecification(query);
    // No sort order is given, so this relies on at most one section having the body.
    return found ? core::cast<keelstone::FBObject>(found->lastObject()) : nullptr;
}

core::Ref<keelstone::FBObject> Body::presentableRootObject()
{
    // Without an owning section the body has no root object, and the result is nil.
    const auto section = core::cast<Section>(owningSection());
    return section ? section->presentableRootObject() : nullptr;
}

core::Ref<keelstone::FBObject> Body::printableRootObject()
{
    const auto section = core::cast<Section>(owningSection());
    return section ? section->printableRootObject() : nullptr;
}

core::Id Body::copy() const
{
    // Hands out the same object, so a change made through the copy changes this body.
    return core::Id(const_cast<Body *>(this));
}

} // namespace tessaline
