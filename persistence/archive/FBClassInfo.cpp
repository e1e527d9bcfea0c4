/*
 * Registers the substitution record with the class runtime and builds one from a name and version,
 * not yet marked written.
 */
#include "FBClassInfo.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBClassInfo, core::Object, "FBClassInfo") {}

core::Ref<FBClassInfo> FBClassInfo::classInfoWithClassNameVersion(const QString &className,
                                                                  int version)
{
    return core::make<FBClassInfo>(className, version);
}

} // namespace keelstone
