/*
 * Keeps one domain's settings in memory and exchanges them with its property-list file. The first
 * access that needs the user's values loads the file, and typed reads go through one lookup that
 * picks the source and then convert what they find. Writes change only memory and mark it dirty;
 * synchronize() then either stores the dirty values or, with nothing pending, reads the file
 * again. Loading replaces the values as a whole, so it must not run while changes are pending.
 */
#include "UserDefaults.h"

#include "platform/core/values/Array.h"
#include "platform/core/runtime/Class.h"
#include "platform/core/values/Data.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/runtime/Exception.h"
#include "platform/core/io/FileManager.h"
#include "platform/core/io/InstallPaths.h"
#include "platform/core/runtime/Log.h"
#include "platform/core/values/Number.h"
#include "platform/core/serialization/PropertyList.h"
#include "platform/core/values/String.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace core {

CORE_DEFINE_CLASS(UserDefaults, Object, "UserDefaults")
{
    c.alias(QStringLiteral("NSUserDefaults"));
}

namespace {

// What the settings file can hold. Numbers are taken too: the text form writes them as
// their text, which the typed reads convert back.
bool isPropertyList(const Object *o)
{
    // A null pointer fails every cast here and ends as false, as does an object of another class.
    if (dynamic_cast<const String *>(o) || dynamic_cast<const Number *>(o) ||
        dynamic_cast<const Data *>(o))
        return true;
    // Containers are checked to the bottom, so one unsuitable element refuses the whole value; an
    // empty container passes.
    if (auto *a = dynamic_cast<const Array *>(o))
        return std::all_of(a->begin(), a->end(),
                           [](const Id &e) { return isPropertyList(e.get()); });
    if (auto *d = dynamic_cast<const Dictionary *>(o))
        return std::all_of(d->begin(), d->end(), [](const Dictionary::Entry &e) {
            // Keys must be texts: {"a": 1} passes, while a dictionary with the number 1 as a key
            // does not.
            return dynamic_cast<const String *>(e.key.get()) && isPropertyList(e.value.get());
        });
    return false;
}

} // namespace

UserDefaults::UserDefaults(QString domain)
    : _domain(std::move(domain)), _values(make<MutableDictionary>()),
      _registered(make<MutableDictionary>())
{
    // The domain becomes a file name in filePath(), so it must not be able to lead to another
    // folder.
    CORE_ASSERT(!_domain.isEmpty() && !_domain.contains(u'/') && _domain != u".." &&
                _domain != u".");
}

UserDefaults *UserDefaults::standardUserDefaults()
{
    static UserDefaults *defaults = [] {
        auto *d = new UserDefaults(InstallPaths::processName());
        // This reference is never given back, which keeps the returned plain pointer valid for the
        // rest of the process.
        d->retain();
        return d;
    }();
    return defaults;
}

QString UserDefaults::filePath() const
{
    return InstallPaths::userConfigFolder() + u'/' + _domain + QStringLiteral(".plist");
}

void UserDefaults::load()
{
    // Set before anything can fail, so that a bad file is not opened and logged again at each
    // read; only synchronize() tries again.
    _loaded = true;
    QFile file(filePath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        Log::error(QStringLiteral("user defaults %1: %2").arg(file.fileName(), file.errorString()));
        _unreadable = true;
        return;
    }
    auto read = readPropertyList(file.readAll());
    auto dict = read ? cast<Dictionary>(*read) : Ref<Dictionary>();
    if (!dict) {
        Log::error(
            QStringLiteral("user defaults %1: %2")
                .arg(file.fileName(), read ? QStringLiteral("not a dictionary") : read.error()));
        _unreadable = true;
        return;
    }
    _unreadable = false;
    // A mutable copy, since the setters change this dictionary in place.
    _values = cast<MutableDictionary>(dict->mutableCopy());
}

Id UserDefaults::lookUp(const QString &key)
{
    // There is no fallback from here: a key missing in the installed dictionary gives nil even
    // when the user's values or the registered defaults have it.
    if (_installed)
        return _installed->objectForKey(key);
    if (!_loaded)
        load();
    if (Id v = _values->objectForKey(key))
        return v;
    return _registered->objectForKey(key);
}

Id UserDefaults::objectForKey(const QString &key)
{
    return lookUp(key);
}

QString UserDefaults::stringForKey(const QString &key)
{
    Id v = lookUp(key);
    if (auto s = cast<String>(v))
        return s->string();
    // The order of the casts does not matter for the result, as a value is either a text or a
    // number.
    if (auto n = cast<Number>(v))
        return n->stringValue();
    return {};
}

long long UserDefaults::integerForKey(const QString &key)
{
    Id v = lookUp(key);
    if (auto n = cast<Number>(v))
        return n->longLongValue();
    // A number that went through the file comes back as text: 5 is stored as "5" and converted
    // here.
    if (auto s = cast<String>(v))
        return s->longLongValue();
    return 0;
}

double UserDefaults::doubleForKey(const QString &key)
{
    Id v = lookUp(key);
    if (auto n = cast<Number>(v))
        return n->doubleValue();
    if (auto s = cast<String>(v))
        return s->doubleValue();
    return 0.0;
}

bool UserDefaults::boolForKey(const QString &key)
{
    Id v = lookUp(key);
    if (auto n = cast<Number>(v))
        return n->boolValue();
    if (auto s = cast<String>(v))
        return s->boolValue();
    return false;
}

Ref<Array> UserDefaults::arrayForKey(const QString &key)
{
    return cast<Array>(lookUp(key));
}

Ref<Dictionary> UserDefaults::dictionaryForKey(const QString &key)
{
    return cast<Dictionary>(lookUp(key));
}

void UserDefaults::setObjectForKey(const Id &value, const QString &key)
{
    if (!value) {
        removeObjectForKey(key);
        return;
    }
    CORE_ASSERT(!key.isEmpty());
    if (!isPropertyList(value.get()))
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("Attempt to insert non-property list object %1 for key %2")
                             .arg(describe(value), key));
    // Loading must come before the change; a later first load would replace _values and lose it.
    if (!_loaded)
        load();
    // The copy keeps later changes the caller makes to a mutable value itself out of the settings.
    _values->setObjectForKey(value->copy(), key);
    _dirty = true;
}

void UserDefaults::setIntegerForKey(long long value, const QString &key)
{
    setObjectForKey(Number::withLongLong(value), key);
}

void UserDefaults::setBoolForKey(bool value, const QString &key)
{
    setObjectForKey(Number::withBool(value), key);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    if (!_loaded)
        load();
    // Removing a key the user never set leaves nothing to write. A registered default for the key
    // shows through again after removal.
    if (_values->objectForKey(key)) {
        _values->removeObjectForKey(QStringView(key));
        _dirty = true;
    }
}

void UserDefaults::registerDefaults(const Ref<Dictionary> &defaults)
{
    if (defaults)
        _registered->addEntriesFromDictionary(defaults);
}

Ref<Dictionary> UserDefaults::dictionaryRepresentation()
{
    if (!_loaded)
        load();
    // The user's values go in last so that they win: registered {a: 1, b: 2} with user {a: 3}
    // gives {a: 3, b: 2}. The result is a new dictionary, so adding to it leaves the settings
    // alone.
    auto all = cast<MutableDictionary>(_registered->mutableCopy());
    all->addEntriesFromDictionary(_values);
    return all;
}

void UserDefaults::setInstalledDictionary(const Ref<Dictionary> &dictionary)
{
    // nil ends the override, and reads return to the user's values and registered defaults.
    _installed = dictionary ? cast<Dictionary>(dictionary->copy()) : Ref<Dictionary>();
}

bool UserDefaults::synchronize()
{
    if (!_loaded)
        load();
    if (!_dirty) {
        load(); // another process may have written meanwhile
        return true;
    }
    FileManager *fm = FileManager::defaultManager();
    const QString folder = InstallPaths::userConfigFolder();
    QString error;
    if (!fm->createDirectoryAtPath(folder, true, 0700, &error)) {
        Log::error(QStringLiteral("user defaults: %1").arg(error));
        return false;
    }
    const QString path = filePath();
    // The file may have been removed since it failed to load, and then there is nothing to set
    // aside.
    if (_unreadable && fm->fileExistsAtPath(path)) {
        const QString aside = path + QStringLiteral(".unreadable");
        // Clears the name for the move, so only the latest unreadable file is kept.
        fm->removeFileAtPath(aside);
        if (!fm->movePath(path, aside, &error)) {
            Log::error(QStringLiteral("user defaults: %1").arg(error));
            // Giving up before the write leaves the unreadable file in place, and _dirty stays set
            // so that the next call tries again.
            return false;
        }
        Log::warning(
            QStringLiteral("user defaults: the unreadable %1 is kept as %2").arg(path, aside));
    }
    QByteArray text = writePropertyList(_values, PlistLayout::Indented);
    if (!fm->createFileAtPathContents(path, make<Data>(std::move(text)), 0600, &error)) {
        Log::error(QStringLiteral("user defaults: %1").arg(error));
        return false;
    }
    // Cleared only after the write succeeded; each failure above returns with the changes still
    // pending.
    _dirty = false;
    _unreadable = false;
    return true;
}

} // namespace core
