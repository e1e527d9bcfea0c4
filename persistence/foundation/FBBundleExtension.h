#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace core {
class Bundle;
}

namespace keelstone {

// The process-wide registry of resources bundles: each library registers its bundle under
// its own name at start-up ("Keelstone", "Modelry", "Panelore", "Tessaline"; a tool may
// register its own under its process name), and code that knows the owning library asks
// resourcesBundleForKey. The registry does not exist until the first registration and is
// never emptied. A process that registers nothing (the job tools) finds nothing by key.
//
// Places: the program folder is <prefix>/share/quillary/Applications/<process name>, the
// named and fallback bundles are "<name>.bundle" and "<key>Resources.bundle" in
// <prefix>/share/quillary/Bundles, a library's own bundle is
// <prefix>/share/quillary/Frameworks/<Library>.framework.
class KEELSTONE_EXPORT FBBundleExtension
{
public:
    FBBundleExtension() = delete;

    // The program folder of the running process.
    [[nodiscard]] static QString processPath();
    // The bundle "<name>.bundle" of the Bundles folder; nil when there is none.
    [[nodiscard]] static core::Ref<core::Bundle> bundleNamed(const QString &name);

    // Registers Bundles/<process name>Resources.bundle under the process name, unless that
    // key is registered already; logs "No bundle at path ..." when the bundle is missing.
    static void registerResourcesBundleForTool();
    // Unless the key is registered already: the bundle of the loaded library of that name,
    // else Bundles/<key>Resources.bundle; nothing (and no message) when neither exists.
    static void registerResourcesBundleForKey(const QString &key);
    // Stores the pair, replacing an earlier bundle of the key; nothing for a nil bundle or
    // an empty key.
    static void registerResourceBundleForKey(const core::Ref<core::Bundle> &bundle,
                                             const QString &key);
    // The registered keys in registration order; nil while nothing was ever registered.
    [[nodiscard]] static core::Ref<core::Array> registeredResourceKeys();
    [[nodiscard]] static core::Ref<core::Bundle> resourcesBundleForTool();
    [[nodiscard]] static core::Ref<core::Bundle> resourcesBundleForKey(const QString &key);

    // The first "<name>.<type>" found in the main bundle, then in the registered bundles,
    // then in the loaded libraries' bundles; a null text (and two log lines) when none
    // holds it.
    [[nodiscard]] static QString pathForResourceOfType(const QString &name, const QString &type);
};

} // namespace keelstone
