#include "Keelstone.h"

#include <platform/core/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(Keelstone, core::Object, "Keelstone")
{
    c.classMethod("initialize_Keelstone", &Keelstone::initialize_Keelstone);
}

void Keelstone::initialize_Keelstone()
{
    // Registration of the resources bundle lands with the bundle registry.
}

} // namespace keelstone
