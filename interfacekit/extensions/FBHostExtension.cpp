/*
 * Looks a host up by name; only null is held back, an empty name still goes to the look-up.
 */
#include "FBHostExtension.h"

#include <platform/core/io/Host.h>

namespace panelore {

core::Ref<core::Host> hostWithBadName(const QString &name)
{
    return name.isNull() ? core::Ref<core::Host>() : core::Host::hostWithName(name);
}

} // namespace panelore
