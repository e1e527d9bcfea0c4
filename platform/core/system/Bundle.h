#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"

#include <QHash>
#include <QString>

namespace core {

// A folder of resources: string tables, images, model folders, templates, scripts. A
// resource is looked up in the folder itself, then in English.lproj and Base.lproj.
// Bundles are shared: one object per folder. The main bundle is the program folder of
// the process; each library declares its bundle when it is loaded (FrameworkRegistrar),
// which makes it one of allFrameworks(). Nothing is found outside a bundle's folder: a
// resource name with a path separator finds nothing.
class CORE_EXPORT Bundle : public Object
{
    CORE_OBJECT(Bundle)
public:
    // The bundle of an existing folder; nil when there is no folder at the path.
    static Ref<Bundle> bundleWithPath(const QString &path);
    // The program folder of the process (InstallPaths::programFolder), also while it
    // does not exist: it then holds no resources.
    static Ref<Bundle> mainBundle();
    // Declares the library's bundle, <share>/Frameworks/<library>.framework; a library
    // does so when it is loaded. A name declared twice counts once.
    static void registerFramework(const QString &library);
    // The bundles of the declared libraries whose folders exist, in declaration order.
    static Ref<Array> allFrameworks();
    // The bundle of a declared library; nil for a library not loaded or without folder.
    static Ref<Bundle> bundleForLibrary(const QString &library);

    [[nodiscard]] const QString &bundlePath() const { return _path; }
    // Where the resources are: the bundle's folder itself.
    [[nodiscard]] const QString &resourcePath() const { return _path; }

    // The full path of "<name>.<type>" ("<name>" when the type is empty); null when absent.
    [[nodiscard]] QString pathForResourceOfType(const QString &name, const QString &type) const;
    // Every resource with that extension (every file when the type is empty), sorted
    // by name within each place searched.
    [[nodiscard]] Ref<Array> pathsForResourcesOfType(const QString &type) const;
    // The text for the key in <table>.strings ("Localizable" for an empty table); a
    // missing key answers the value when it is not empty, else the key. Tables are read
    // once.
    [[nodiscard]] QString localizedStringForKeyValueTable(const QString &key, const QString &value,
                                                          const QString &table) const;

    QString description() const override;

    explicit Bundle(QString path);

private:
    QString _path;
    mutable QHash<QString, QHash<QString, QString>> _tables;
};

// Declares a library's bundle when the library is loaded:
//   static const core::FrameworkRegistrar keelstoneFramework{"Keelstone"};
struct CORE_EXPORT FrameworkRegistrar
{
    explicit FrameworkRegistrar(const char *library);
};

} // namespace core
