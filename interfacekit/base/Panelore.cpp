/*
 * Sets up the kit's resources and error output at launch, and looks up its localized texts and
 * numbered messages. Registration and look-ups share one bundle key, so they must keep agreeing on
 * it.
 */
#include "Panelore.h"

#include "FBErrorManagerExtension.h"

#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>

namespace panelore {

CORE_DEFINE_CLASS(Panelore, core::Object, "Panelore")
{
    c.classMethod("initialize_Panelore", &Panelore::initialize_Panelore);
}

namespace {

const QString bundleKey = QStringLiteral("Panelore");
// Declares Frameworks/Panelore.framework as a loaded library's bundle.
const core::FrameworkRegistrar paneloreFramework{"Panelore"};

} // namespace

void Panelore::initialize_Panelore()
{
    keelstone::FBBundleExtension::registerResourcesBundleForKey(bundleKey);
    keelstone::FBErrorManager::setOutput(&FBErrorManagerExtension::outputMessage);
}

core::Ref<core::Bundle> Panelore::resourcesBundle()
{
    if (auto bundle = keelstone::FBBundleExtension::resourcesBundleForKey(bundleKey))
        return bundle;
    // Reached when nothing is registered under the key, for instance in a process that never ran
    // initialize_Panelore.
    return core::Bundle::bundleForLibrary(bundleKey);
}

QString Panelore::localizedString(const QString &key)
{
    const core::Ref<core::Bundle> bundle = resourcesBundle();
    // Without a bundle the key serves as the text, so "Warning" still reads "Warning".
    return bundle ? bundle->localizedStringForKeyValueTable(key, QString(), QString()) : key;
}

QString Panelore::messageForErrorCode(int code)
{
    return keelstone::FBErrorManager::messageForErrorCodeProject(code, bundleKey);
}

} // namespace panelore
