#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QByteArray>

namespace keelstone {

// Turns objects into the bytes of their text archive: the UTF-8 text of the archive's
// root dictionary in the OpenStep property-list form. The messaging layer sends every
// message so; the object model is stored so. Raises what archiving raises (the
// unrecognised-selector exception for an object that cannot be archived).
class KEELSTONE_EXPORT FBSerializer
{
public:
    // The archive of the object under the root name "rootObject".
    [[nodiscard]] static QByteArray serializePropertyList(const core::Id &object);
    // An archive whose root holds the value under "value" (type codes "c", "C" and "i";
    // other type codes give an archive without it).
    [[nodiscard]] static QByteArray serializeValueOfObjCTypeAt(const char *type,
                                                               const void *address);
};

} // namespace keelstone
