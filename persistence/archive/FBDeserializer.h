#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QByteArrayView>

namespace keelstone {

// Reads the bytes that FBSerializer makes. Bytes that are not UTF-8 give nil; text that
// is no property list raises NSParseErrorException; a property list that is not a
// dictionary raises NSInvalidArgumentException (callers that fall back to another form
// rely on an exception for anything that is not a text archive).
class KEELSTONE_EXPORT FBDeserializer
{
public:
    // The object under "rootObject".
    [[nodiscard]] static core::Id deserializePropertyListFromData(QByteArrayView data);
    // Stores the archive's "value" at the address for the type codes "c", "C" and "i";
    // stores nothing for other type codes or when the bytes are not UTF-8.
    static void deserializeValueOfObjCTypeAtData(const char *type, void *address,
                                                 QByteArrayView data);
};

} // namespace keelstone
