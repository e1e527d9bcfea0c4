/*
 * Turns archive bytes back into objects or one scalar. An object is first tried with the quick
 * value reader, and what that declines is parsed as a property list and given to FBUnarchiver.
 */
#include "FBDeserializer.h"

#include "FBUnarchiver.h"
#include "FBValueArchive_p.h"

#include <platform/core/serialization/PropertyList.h>

namespace keelstone {

core::Id FBDeserializer::deserializePropertyListFromData(QByteArrayView data)
{
    if (auto object = detail::readValueArchive(data))
        return *std::move(object);
    core::Id plist = core::propertyListFromData(data);
    if (!plist)
        return {};
    return FBUnarchiver::unarchivedPropertyList(plist);
}

void FBDeserializer::deserializeValueOfObjCTypeAtData(const char *type, void *address,
                                                      QByteArrayView data)
{
    // The quick reader makes objects, not scalars.
    core::Id plist = core::propertyListFromData(data);
    if (!plist)
        return;
    auto unarchiver = core::make<FBUnarchiver>(plist);
    unarchiver->decodeValueOfObjCTypeAt(type, address);
}

} // namespace keelstone
