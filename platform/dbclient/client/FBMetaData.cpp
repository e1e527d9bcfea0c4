/*
 * Registers the answer object's class with the runtime; rowsAffected() is not registered and
 * serves C++ callers.
 */
#include "FBMetaData.h"

#include <platform/core/runtime/Class.h>

namespace dbclient {

CORE_DEFINE_CLASS(FBMetaData, core::Object, "FBMetaData")
{
    c.method("errorsFound", &FBMetaData::errorsFound);
    c.method("fetchHandle", &FBMetaData::fetchHandle);
    c.method("message", &FBMetaData::message);
}

} // namespace dbclient
