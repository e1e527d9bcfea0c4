/*
 * Reads stroke maps and runs the small state machine that turns key-downs into strokes. A map file
 * is parsed in full, checked entry by entry and then merged into one table shared by the process.
 * Each manager looks control keys up there and keeps the matched entry in _controlDic while it
 * waits for more keys; a null _controlDic means idle. Parameter text gathers in _parameters until
 * an ending key turns it into one stroke.
 */
#include "QYStrokeManager.h"

#include "IntHexExtension.h"
#include "QYStroke.h"

#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/text/CharacterSet.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(QYStrokeManager, core::Object, "QYStrokeManager") {}

namespace {

constexpr QStringView ControlCharKey = u"controlChar";
constexpr QStringView StrokeTypeKey = u"StrokeType";
constexpr QStringView StrokecodeKey = u"strokecode";
constexpr QStringView SelectionKey = u"Selection";
constexpr QStringView SelectCharKey = u"selectChar";

core::MutableDictionary &mapStorage()
{
    // Kept apart from strokeMap() so that the first load can fill the table without calling
    // strokeMap() from inside its own static initializer.
    static const core::Ref<core::MutableDictionary> map = core::MutableDictionary::with();
    return *map;
}

bool loadStrokeMap(core::MutableDictionary &map, const QString &path)
{
    const core::Ref<core::Data> data = core::FileManager::defaultManager()->contentsAtPath(path);
    if (!data) {
        core::Log::warning(QStringLiteral("Stroke map %1 could not be read").arg(path));
        return false;
    }
    auto read = QYStrokeManager::readStrokeMap(data->bytes());
    if (!read.ok()) {
        core::Log::warning(QStringLiteral("Stroke map %1: %2").arg(path, read.error()));
        return false;
    }
    // Reached only after the whole text was read, so a failed file leaves the map as it was.
    map.addEntriesFromDictionary(read.value());
    return true;
}

// The process's stroke map, filled from the application's resource at first use.
core::MutableDictionary &strokeMap()
{
    // The static makes the load run once, whether or not it succeeds; a failed load is not tried
    // again.
    [[maybe_unused]] static const bool loaded = [] {
        const QString path = core::Bundle::mainBundle()->pathForResourceOfType(
            QStringLiteral("default"), QStringLiteral("strokemap"));
        // No resource is no fault: the application may ship no map.
        return !path.isNull() && loadStrokeMap(mapStorage(), path);
    }();
    return mapStorage();
}

char16_t strokecodeOf(const core::Dictionary &entry)
{
    // The cast keeps the low 16 bits: "E00F" gives 0xE00F, and "1E00F" gives the same code.
    return char16_t(intFromHexRepresentation(entry.stringForKey(StrokecodeKey)));
}

core::Ref<QYStroke> stroke(char16_t code)
{
    return QYStroke::strokeWithUnicode(code);
}

} // namespace

QYStrokeManager::QYStrokeManager() = default;
QYStrokeManager::~QYStrokeManager() = default;

bool QYStrokeManager::initializeStrokesFromPath(const QString &path)
{
    // strokeMap() loads the default resource first, so the entries of this file replace default
    // ones of the same key and not the other way round.
    return loadStrokeMap(strokeMap(), path);
}

void QYStrokeManager::emptyStrokeMapForTesting()
{
    // Going through strokeMap() uses up the one-time load, so the default entries do not come back
    // at the next look-up.
    strokeMap().removeAllObjects();
}

core::Result<core::Ref<core::MutableDictionary>> QYStrokeManager::readStrokeMap(QByteArrayView text)
{
    auto plist = core::readPropertyList(text);
    if (!plist.ok())
        return core::fail(plist.error());
    const core::Ref<core::Array> entries = core::cast<core::Array>(plist.value());
    if (!entries)
        return core::fail(QStringLiteral("the stroke map is not an array"));
    auto map = core::MutableDictionary::with();
    auto skip = [](qsizetype index, const char *why) {
        core::Log::warning(QStringLiteral("Stroke map entry %1 skipped: %2")
                               .arg(index + 1)
                               .arg(QLatin1String(why)));
    };
    for (qsizetype i = 0; i < entries->count(); ++i) {
        const auto entry = core::cast<core::Dictionary>(entries->objectAtIndex(i));
        if (!entry) {
            skip(i, "not a dictionary");
            continue;
        }
        const QString key = entry->stringForKey(ControlCharKey);
        // A missing key gives a text whose size is not 1, so it is skipped here together with keys
        // that are too long.
        if (key.size() != 1) {
            skip(i, "no one-character \"controlChar\"");
            continue;
        }
        // Stored entries must be mutable: "Selection" is replaced below, and the look-up for a
        // key-down casts them to a mutable dictionary.
        const auto copy = core::cast<core::MutableDictionary>(entry->mutableCopy());
        if (const core::Id selection = entry->objectForKey(SelectionKey)) {
            const auto items = core::cast<core::Array>(selection);
            if (!items) {
                skip(i, "its \"Selection\" is not an array");
                continue;
            }
            auto byCharacter = core::MutableDictionary::with();
            for (qsizetype j = 0; j < items->count(); ++j) {
                const auto item = core::cast<core::Dictionary>(items->objectAtIndex(j));
                const QString selectChar = item ? item->stringForKey(SelectCharKey) : QString();
                if (selectChar.size() != 1) {
                    core::Log::warning(
                        QStringLiteral("Stroke map entry %1: selection item %2 skipped: no "
                                       "one-character \"selectChar\"")
                            .arg(i + 1)
                            .arg(j + 1));
                    continue;
                }
                byCharacter->setObjectForKey(item, selectChar);
            }
            // Replaces the array under the same key, so a select stroke finds its item by the
            // typed character instead of searching a list.
            copy->setObjectForKey(byCharacter, SelectionKey.toString());
        }
        // When two entries share a "controlChar", the later one wins.
        map->setObjectForKey(copy, key);
    }
    return map;
}

core::Ref<QYStroke> QYStrokeManager::strokeForKeyDownFormulaMode(const QString &characters,
                                                                 bool formulaMode)
{
    if (characters.isEmpty())
        return {};
    const char16_t c = characters.front().unicode();
    // Text editing keeps these keys, whatever is pending.
    if (!formulaMode && (c == 1 || c == 4 || c == 5 || c == 9))
        return stroke(c);

    // A stroke is pending, so this key belongs to it and is not looked up in the map, even if it
    // is a control key.
    if (_controlDic) {
        const QString type = _controlDic->stringForKey(StrokeTypeKey);
        const auto selection =
            core::cast<core::Dictionary>(_controlDic->objectForKey(SelectionKey));
        if (type == QLatin1String("SelectStroke") && selection) {
            const auto item =
                core::cast<core::Dictionary>(selection->objectForKey(QString(QChar(c))));
            // The wait ends after one key, whether it was listed or not. A listed key gives its
            // item's code, an unlisted one comes back as itself.
            _controlDic = nullptr;
            return stroke(item ? strokecodeOf(*item) : c);
        }
        if (type == QLatin1String("ParameterStroke") && _controlDic->objectForKey(StrokecodeKey)) {
            // In formula mode only punctuation and decimal digits are collected, so a letter ends
            // the parameters. Outside it, whatever reaches this point is collected except Return.
            const bool allowed =
                !formulaMode ||
                core::CharacterSet::punctuationCharacterSet()->characterIsMember(QChar(c)) ||
                core::CharacterSet::decimalDigitCharacterSet()->characterIsMember(QChar(c));
            if (!_parameters)
                _parameters = core::MutableString::with(QString());
            if (c == CarriageReturn || !allowed) {
                // The ending key is consumed.
                std::vector<core::Id> parameters;
                // "2,3" gives the parameters "2" and "3". With nothing typed, split still gives
                // one empty text, so the stroke has one empty parameter rather than none.
                for (const QString &p : _parameters->string().split(QLatin1Char(',')))
                    parameters.push_back(core::str(p));
                // The code must be read before _controlDic is cleared, since it comes from that
                // entry. Clearing the text as well keeps these parameters out of the next stroke.
                const char16_t code = strokecodeOf(*_controlDic);
                _controlDic = nullptr;
                _parameters->setString(QString());
                return QYStroke::strokeWithUnicodeParameters(
                    code, core::Array::with(std::move(parameters)));
            }
            _parameters->appendString(characters);
            return {};
        }
        // The entry has an unknown type, or lacks the selection or code its type needs: the wait
        // is dropped and the key stands for itself.
        _controlDic = nullptr;
        return stroke(c);
    }

    // Maps a control code to its letter: control-V is 0x16, and 0x16 + 0x60 = 0x76, "v". A typed
    // "a" (0x61) becomes 0xC1, so it does not meet the entry for "a".
    const char16_t key = char16_t(c + 0x60);
    _controlDic =
        core::cast<core::MutableDictionary>(strokeMap().objectForKey(QString(QChar(key))));
    if (!_controlDic)
        return stroke(c);
    if (_controlDic->stringForKey(StrokeTypeKey) == QLatin1String("QuickStroke")) {
        const char16_t code = strokecodeOf(*_controlDic);
        // A quick stroke needs no further key, so the manager goes back to idle at once.
        _controlDic = nullptr;
        return stroke(code);
    }
    // A select or parameter stroke waits for its next keys; the control key comes back.
    return stroke(c);
}

} // namespace tessaline
