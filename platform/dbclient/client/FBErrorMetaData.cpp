/*
 * Registers the error object's class with the runtime; just the joined message text is exposed.
 */
#include "FBErrorMetaData.h"

#include <platform/core/runtime/Class.h>

namespace dbclient {

CORE_DEFINE_CLASS(FBErrorMetaData, core::Object, "FBErrorMetaData")
{
    c.method("allErrorMessages", &FBErrorMetaData::allErrorMessages);
}

} // namespace dbclient
