/*
 * Finds Modelry's resources and gives the model classes checked access to property-list data. The
 * base-type table and the localized texts both come through modelryBundle, which falls back from
 * the registered bundle to that of the library. The entry helpers tell an absent entry, which is
 * allowed, from one of the wrong kind, which raises. The last two functions rename a dictionary
 * key and report a class that cannot be removed.
 */
#include "ModelSupport_p.h"

#include "OBClass.h"

#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QFile>

namespace modelry::detail {

namespace {

// The registered bundle; a process that called no initialiser (a job tool) still finds
// the bundle of the loaded library.
core::Ref<core::Bundle> modelryBundle()
{
    // The key must be the one under which Modelry::initialize_Modelry registers the bundle.
    const QString key = QStringLiteral("Modelry");
    if (auto bundle = keelstone::FBBundleExtension::resourcesBundleForKey(key))
        return bundle;
    return core::Bundle::bundleForLibrary(key);
}

core::Ref<core::Dictionary> readBaseTypes()
{
    auto bundle = modelryBundle();
    const QString path =
        bundle ? bundle->pathForResourceOfType(QStringLiteral("basetypes"), QStringLiteral("plist"))
               : QString();
    QFile file(path);
    // A missing bundle, resource or file ends in an empty table and a warning, so callers never
    // receive a null table.
    if (path.isNull() || !file.open(QIODevice::ReadOnly)) {
        core::Log::warning(QStringLiteral("The base types of the object model are missing."));
        return core::make<core::Dictionary>();
    }
    auto read = core::readPropertyList(file.readAll());
    // Data that does not parse and data whose root is no dictionary both end as null here; the
    // warning tells them apart.
    auto table = read.ok() ? core::cast<core::Dictionary>(read.value()) : nullptr;
    if (!table) {
        core::Log::warning(QStringLiteral("The base types of the object model cannot be read: ") +
                           (read.ok() ? QStringLiteral("no dictionary") : read.error()));
        return core::make<core::Dictionary>();
    }
    return table;
}

[[noreturn]] void raiseWrongKind(const QString &what)
{
    core::Exception::raise(core::InvalidArgumentException,
                           QStringLiteral("The object model's %1 has the wrong kind.").arg(what));
}

} // namespace

const core::Ref<core::Dictionary> &baseTypes()
{
    // Read on the first call and kept for the life of the process, even when the read failed and
    // the table is empty.
    static const core::Ref<core::Dictionary> table = readBaseTypes();
    return table;
}

QString localizedText(const QString &key)
{
    auto bundle = modelryBundle();
    if (!bundle)
        bundle = core::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKeyValueTable(key, QString(), QString()) : key;
}

QString textEntry(const core::Dictionary &dictionary, const QString &key)
{
    core::Id entry = dictionary.objectForKey(key);
    // The null string means absent, and callers test for it with isNull.
    if (!entry)
        return {};
    auto text = core::cast<core::String>(entry);
    if (!text)
        raiseWrongKind(u'"' + key + u'"');
    return text->string();
}

core::Ref<core::Array> arrayEntry(const core::Dictionary &dictionary, const QString &key)
{
    core::Id entry = dictionary.objectForKey(key);
    if (!entry)
        return {};
    auto array = core::cast<core::Array>(entry);
    if (!array)
        raiseWrongKind(u'"' + key + u'"');
    return array;
}

core::Ref<core::Dictionary> dictionaryElement(const core::Id &element, const QString &what)
{
    auto dictionary = core::cast<core::Dictionary>(element);
    // An element has no key of its own, so the caller's description names it in the error.
    if (!dictionary)
        raiseWrongKind(what);
    return dictionary;
}

core::Id renameKeyInPlace(core::MutableDictionary &dictionary, const QString &oldKey,
                          const QString &newKey)
{
    // Equal keys must stop here: the loop below skips the new key and would drop the entry.
    if (oldKey == newKey || !dictionary.objectForKey(oldKey))
        return {};
    core::Id replaced = dictionary.objectForKey(newKey);
    // The dictionary is rebuilt from a copy of its entries to keep their order. Renaming a to c in
    // {a: 1, b: 2, c: 3} puts 1 under c in first place, keeps b, skips the old c and returns 3.
    std::vector<core::Dictionary::Entry> entries = dictionary.entries();
    dictionary.removeAllObjects();
    for (const auto &e : entries) {
        const QString key = core::textOf(e.key);
        if (key == newKey)
            continue;
        dictionary.setObjectForKey(e.value, key == oldKey ? newKey : key);
    }
    return replaced;
}

void refuseRemoval(const OBClass &obClass, const core::Ref<core::Array> &records,
                   core::Ref<core::Array> *references)
{
    std::vector<core::Id> holders;
    // There is one name per record, so a class that refers through two attributes is listed twice.
    // Every record must be a dictionary.
    for (const auto &record : *records) {
        auto holder = core::cast<OBClass>(
            core::cast<core::Dictionary>(record)->objectForKey(QStringLiteral("obclass")));
        holders.push_back(core::str(holder ? holder->name() : QString()));
    }
    keelstone::FBErrorManager::addMessage(core::format(QStringLiteral("%@ is referenced by %@!"),
                                                       obClass.name(),
                                                       core::Array::with(std::move(holders))));
    if (references)
        *references = records;
}

} // namespace modelry::detail
