/*
 * Turns an object or one scalar into archive text. Objects go to the direct writer first; what it
 * declines passes through FBArchiver and the property-list writer.
 */
#include "FBSerializer.h"

#include "FBArchiver.h"
#include "FBValueArchive_p.h"

#include <platform/core/values/Dictionary.h>
#include <platform/core/serialization/PropertyList.h>

namespace keelstone {

QByteArray FBSerializer::serializePropertyList(const core::Id &object)
{
    // Messages hold platform values only: they take the short way.
    if (auto text = detail::writeValueArchive(object))
        return *std::move(text);
    return core::writePropertyList(FBArchiver::archivedPropertyList(object));
}

QByteArray FBSerializer::serializeValueOfObjCTypeAt(const char *type, const void *address)
{
    // No direct writer here: that one takes objects, not typed memory.
    auto archiver = core::make<FBArchiver>();
    archiver->encodeValueOfObjCTypeAt(type, address);
    return core::writePropertyList(archiver->propertyList());
}

} // namespace keelstone
