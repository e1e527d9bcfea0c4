#include "Tessaline.h"

#include <persistence/foundation/FBBundleExtension.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>

namespace tessaline {

CORE_DEFINE_CLASS(Tessaline, core::Object, "Tessaline")
{
    c.classMethod("initialize_Tessaline", &Tessaline::initialize_Tessaline);
}

// The bundle itself is declared beside the library's other resources (TessalineBundle.cpp),
// so that programs calling no initialiser still find it.
void Tessaline::initialize_Tessaline()
{
    core::Log::info(QStringLiteral("initialize_Tessaline"));
    keelstone::FBBundleExtension::registerResourcesBundleForKey(QStringLiteral("Tessaline"));
}

} // namespace tessaline
