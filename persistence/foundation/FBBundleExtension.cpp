/*
 * Keeps a process-wide dictionary of bundles by key and finds resource files through it. The
 * registering calls locate a bundle on disk or from a loaded library and end in one function that
 * creates the dictionary on first use and stores the pair. Lookups by key read that dictionary
 * alone, while the search for a resource also tries the main bundle and the loaded frameworks. The
 * dictionary is used without a lock.
 */
#include "FBBundleExtension.h"

#include <platform/core/values/Array.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/String.h>

namespace keelstone {

namespace {

// Key -> bundle, in registration order; nil until the first registration.
core::Ref<core::MutableDictionary> &registry()
{
    // A function-local static is constructed on first call, so static initialisers of other files
    // can register before this file's own have run. It is returned by reference so that the first
    // registration can put the dictionary in place.
    static core::Ref<core::MutableDictionary> bundles;
    return bundles;
}

bool isRegistered(const QString &key)
{
    return registry() && registry()->objectForKey(key);
}

} // namespace

QString FBBundleExtension::processPath()
{
    return core::InstallPaths::programFolder();
}

core::Ref<core::Bundle> FBBundleExtension::bundleNamed(const QString &name)
{
    return core::Bundle::bundleWithPath(core::InstallPaths::namedBundlePath(name));
}

void FBBundleExtension::registerResourcesBundleForTool()
{
    const QString key = core::InstallPaths::processName();
    // An earlier registration wins and skips the disk lookup, so a bundle set explicitly under the
    // process name is kept.
    if (isRegistered(key))
        return;
    const QString path = core::InstallPaths::fallbackBundlePath(key);
    core::Ref<core::Bundle> bundle = core::Bundle::bundleWithPath(path);
    if (!bundle) {
        core::Log::warning(QStringLiteral("No bundle at path %1").arg(path));
        return;
    }
    registerResourceBundleForKey(bundle, key);
}

void FBBundleExtension::registerResourcesBundleForKey(const QString &key)
{
    if (isRegistered(key))
        return;
    // The library of that name holds the key's class; its bundle is the library's folder.
    core::Ref<core::Bundle> bundle = core::Bundle::bundleForLibrary(key);
    // The Bundles folder is consulted only when no library of that name yields a bundle.
    if (!bundle)
        bundle = core::Bundle::bundleWithPath(core::InstallPaths::fallbackBundlePath(key));
    if (bundle)
        registerResourceBundleForKey(bundle, key);
}

void FBBundleExtension::registerResourceBundleForKey(const core::Ref<core::Bundle> &bundle,
                                                     const QString &key)
{
    if (!bundle || key.isEmpty())
        return;
    // Created after the argument check, so a rejected call leaves the registry nil and
    // registeredResourceKeys still answers nil.
    if (!registry())
        registry() = core::MutableDictionary::with();
    registry()->setObjectForKey(bundle, key);
}

core::Ref<core::Array> FBBundleExtension::registeredResourceKeys()
{
    return registry() ? registry()->allKeys() : core::Ref<core::Array>();
}

core::Ref<core::Bundle> FBBundleExtension::resourcesBundleForTool()
{
    return resourcesBundleForKey(core::InstallPaths::processName());
}

core::Ref<core::Bundle> FBBundleExtension::resourcesBundleForKey(const QString &key)
{
    // An unknown key and a registry not yet created both give nil.
    return registry() ? core::cast<core::Bundle>(registry()->objectForKey(key))
                      : core::Ref<core::Bundle>();
}

QString FBBundleExtension::pathForResourceOfType(const QString &name, const QString &type)
{
    QString path = core::Bundle::mainBundle()->pathForResourceOfType(name, type);
    if (!path.isNull())
        return path;
    // Gathered in search order, registered bundles before frameworks. A bundle present in both
    // groups is asked twice, which cannot change the result because the first hit ends the search.
    std::vector<core::Id> bundles;
    if (registry())
        for (const auto &entry : *registry())
            bundles.push_back(entry.value);
    const core::Ref<core::Array> frameworks = core::Bundle::allFrameworks();
    for (const core::Id &framework : *frameworks)
        bundles.push_back(framework);
    for (const core::Id &b : bundles) {
        // The unchecked cast relies on the registry holding only bundles, which
        // registerResourceBundleForKey ensures through its parameter type, and on allFrameworks
        // listing nothing else.
        path = static_cast<const core::Bundle *>(b.get())->pathForResourceOfType(name, type);
        if (!path.isNull())
            return path;
    }
    core::Log::warning(
        QStringLiteral("registeredResourceKeys: %1").arg(core::describe(registeredResourceKeys())));
    core::Log::warning(QStringLiteral("pathForResource: %1 failed!").arg(name));
    return {};
}

} // namespace keelstone
