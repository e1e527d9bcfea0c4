/*
 * Makes the library known to the runtime: a static registrar declares its framework bundle at
 * load, and the initialiser registers that bundle for the lookup of resources.
 */
#include "Modelry.h"

#include <persistence/foundation/FBBundleExtension.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>

namespace modelry {

CORE_DEFINE_CLASS(Modelry, core::Object, "Modelry")
{
    c.classMethod("initialize_Modelry", &Modelry::initialize_Modelry);
}

namespace {
// Declares Frameworks/Modelry.framework as a loaded library's bundle.
const core::FrameworkRegistrar modelryFramework{"Modelry"};
} // namespace

void Modelry::initialize_Modelry()
{
    keelstone::FBBundleExtension::registerResourcesBundleForKey(QStringLiteral("Modelry"));
}

} // namespace modelry
