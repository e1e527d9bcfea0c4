/*
 * Reads and writes a category's one text by key, keeping no copy in the object, so each read shows
 * the value as it then stands.
 */
#include "Category.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(Category, keelstone::FBObject, "Category") {}

Category::Category() = default;
Category::~Category() = default;

QString Category::denotation()
{
    return core::textOf(valueForKey(QStringLiteral("denotation")));
}

void Category::setDenotation(const QString &denotation)
{
    takeValueForKey(core::str(denotation), QStringLiteral("denotation"));
}

} // namespace tessaline
