/*
 * Finds resource files under a folder and the localized texts in its string tables. Existing
 * folders get their bundle from a process-wide map keyed by normalized path, filled on first
 * request, while a second process-wide list holds the declared library names. Framework lookups
 * turn a declared name into a folder through InstallPaths and then use the same map. Text lookups
 * find their table through the resource search and keep the parsed result in the bundle.
 */
#include "Bundle.h"

#include "platform/core/values/Array.h"
#include "platform/core/runtime/Class.h"
#include "platform/core/io/InstallPaths.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/runtime/Log.h"
#include "platform/core/serialization/PropertyList.h"
#include "platform/core/values/String.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace core {

CORE_DEFINE_CLASS(Bundle, Object, "Bundle")
{
    c.alias(QStringLiteral("NSBundle"));
}

namespace {

QHash<QString, Ref<Bundle>> &bundlesByPath()
{
    static QHash<QString, Ref<Bundle>> bundles;
    return bundles;
}

// A function-local static is built on first use, so a registrar running during static
// initialization of another source file finds the list ready.
QStringList &declaredLibraries()
{
    static QStringList libraries;
    return libraries;
}

// In order of priority: the null entry stands for the bundle's own folder, which the callers test
// with isEmpty().
const QStringList &searchFolders()
{
    static const QStringList folders{QString(), QStringLiteral("English.lproj"),
                                     QStringLiteral("Base.lproj")};
    return folders;
}

// String tables are UTF-8, or UTF-16 with a byte-order mark as older tables are.
QByteArray utf8Of(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xff\xfe") && !bytes.startsWith("\xfe\xff"))
        return bytes;
    // The decoder takes the byte order from the mark and drops it: FF FE 61 00 becomes the single
    // byte 61.
    QStringDecoder decoder(QStringDecoder::Utf16);
    return QString(decoder(bytes)).toUtf8();
}

// Makes one map key of different spellings: with /opt as current folder, "res/" and
// "/opt/x/../res" both give "/opt/res".
QString normalized(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

Bundle::Bundle(QString path) : _path(std::move(path)) {}

Ref<Bundle> Bundle::bundleWithPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString clean = normalized(path);
    if (!QFileInfo(clean).isDir())
        return {};
    // Reached only for existing folders, because operator[] inserts an entry for a key it does not
    // find.
    Ref<Bundle> &slot = bundlesByPath()[clean];
    if (!slot)
        slot = make<Bundle>(clean);
    return slot;
}

Ref<Bundle> Bundle::mainBundle()
{
    const QString path = normalized(InstallPaths::programFolder());
    if (Ref<Bundle> b = bundleWithPath(path))
        return b;
    // This bundle stays out of the map, so once the folder exists the next call makes the shared
    // one.
    return make<Bundle>(path);
}

void Bundle::registerFramework(const QString &library)
{
    if (!library.isEmpty() && !declaredLibraries().contains(library))
        declaredLibraries().append(library);
}

Ref<Array> Bundle::allFrameworks()
{
    auto result = make<MutableArray>();
    for (const QString &library : declaredLibraries())
        if (Ref<Bundle> b = bundleWithPath(InstallPaths::frameworkBundlePath(library)))
            result->addObject(b);
    return result;
}

Ref<Bundle> Bundle::bundleForLibrary(const QString &library)
{
    if (!declaredLibraries().contains(library))
        return {};
    return bundleWithPath(InstallPaths::frameworkBundlePath(library));
}

QString Bundle::pathForResourceOfType(const QString &name, const QString &type) const
{
    // With an empty type, ".." would name the parent folder, so it is refused although it has no
    // separator.
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u".." ||
        type.contains(u'/'))
        return {};
    const QString file = type.isEmpty() ? name : name + u'.' + type;
    for (const QString &folder : searchFolders()) {
        const QString candidate =
            folder.isEmpty() ? _path + u'/' + file : _path + u'/' + folder + u'/' + file;
        // The first hit wins, so a file in the bundle's folder hides one of the same name in
        // English.lproj. Folders count as hits too.
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

Ref<Array> Bundle::pathsForResourcesOfType(const QString &type) const
{
    // Unlike the single lookup, this hides nothing: a name present in two places is listed twice,
    // the bundle's folder first.
    auto result = make<MutableArray>();
    const QStringList filters =
        type.isEmpty() ? QStringList() : QStringList{QStringLiteral("*.") + type};
    for (const QString &folder : searchFolders()) {
        QDir dir(folder.isEmpty() ? _path : _path + u'/' + folder);
        for (const QString &entry : dir.entryList(
                 filters, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
            result->addObject(str(dir.filePath(entry)));
    }
    return result;
}

QString Bundle::localizedStringForKeyValueTable(const QString &key, const QString &value,
                                                const QString &table) const
{
    const QString name = table.isEmpty() ? QStringLiteral("Localizable") : table;
    auto it = _tables.constFind(name);
    if (it == _tables.constEnd()) {
        QHash<QString, QString> strings;
        const QString path = pathForResourceOfType(name, QStringLiteral("strings"));
        if (!path.isEmpty()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                Log::error(QStringLiteral("%1: %2").arg(path, file.errorString()));
            } else {
                auto read = readStringsFile(utf8Of(file.readAll()));
                if (read) {
                    for (const auto &e : **read)
                        strings.insert(textOf(e.key), textOf(e.value));
                } else {
                    Log::error(QStringLiteral("%1: %2").arg(path, read.error()));
                }
            }
        }
        // The table is stored even when it is absent or failed to parse, so an error is logged
        // once per table and later lookups go straight to the fallback.
        it = _tables.insert(name, std::move(strings));
    }
    auto found = it->constFind(key);
    if (found != it->constEnd())
        return *found;
    return value.isEmpty() ? key : value;
}

QString Bundle::description() const
{
    return QStringLiteral("Bundle <%1>").arg(_path);
}

FrameworkRegistrar::FrameworkRegistrar(const char *library)
{
    Bundle::registerFramework(QString::fromUtf8(library));
}

} // namespace core
