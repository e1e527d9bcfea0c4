/*
 * Creates the marker on first use and tests for it by pointer, so a separately constructed FBNull
 * does not count as null.
 */
#include "FBNull.h"

#include <platform/core/runtime/Class.h>

namespace dbclient {

CORE_DEFINE_CLASS(FBNull, core::Object, "FBNull")
{
    c.classMethod("null", [] { return FBNull::null(); });
}

core::Ref<FBNull> FBNull::null()
{
    static core::Ref<FBNull> instance(new FBNull());
    return instance;
}

bool FBNull::isNull(const core::Object *o)
{
    return o && o == null().get();
}

} // namespace dbclient
