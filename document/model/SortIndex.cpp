#include "SortIndex_p.h"

#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace tessaline {

namespace {
const QString SortIndexKey = QStringLiteral("sortIndex");
} // namespace

core::Ref<core::Array> sortedBySortIndex(const core::Ref<core::Array> &objects)
{
    static const core::Ref<core::Array> ascending =
        core::Array::with({keelstone::FBSortOrdering::sortOrderingWithKey(SortIndexKey, true)});
    return objects ? keelstone::sortedArrayUsingSortOrderings(objects, ascending)
                   : core::Array::with({});
}

long long sortIndexOf(const core::Id &object)
{
    const auto number =
        object ? core::cast<core::Number>(object->valueForKey(SortIndexKey)) : nullptr;
    return number ? number->longLongValue() : 0;
}

void setSortIndexOf(keelstone::FBObject &object, long long sortIndex)
{
    object.takeValueForKey(core::Number::withLongLong(sortIndex), SortIndexKey);
}

} // namespace tessaline
