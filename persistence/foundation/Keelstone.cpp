/*
 * The framework is declared when this library's statics are built, the resources bundle only when
 * initialize_Keelstone is called, directly or by its name through the class.
 */
#include "Keelstone.h"

#include "FBBundleExtension.h"

#include <platform/core/system/Bundle.h>
#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(Keelstone, core::Object, "Keelstone")
{
    c.classMethod("initialize_Keelstone", &Keelstone::initialize_Keelstone);
}

namespace {
// Declares Frameworks/Keelstone.framework as a loaded library's bundle.
const core::FrameworkRegistrar keelstoneFramework{"Keelstone"};
} // namespace

void Keelstone::initialize_Keelstone()
{
    FBBundleExtension::registerResourcesBundleForKey(QStringLiteral("Keelstone"));
}

} // namespace keelstone
