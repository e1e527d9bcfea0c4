#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Result.h>

#include <QByteArrayView>
#include <QString>

namespace core {
class MutableDictionary;
class MutableString;
} // namespace core

namespace tessaline {

class QYStroke;

// Turns the characters of each key-down of the text view into keystrokes through the
// stroke map, which binds control keys to command codes: at once (quick strokes), through
// one more key (select strokes) or with parameters typed up to Return (parameter strokes).
// A manager is idle or has one select or parameter stroke pending; each text view keeps
// its own. Main thread only.
//
// The stroke map is one table for the process, filled at the first use of the class from
// the main bundle's resource "default" of type "strokemap" and only read after that (a
// missing resource leaves it empty: every key-down then gives its own first character).
// Its form, a property-list array of entries:
//   { controlChar = "x";          the key: the control character's code + 0x60 ("a" is
//                                 control-A, 1)
//     StrokeType = QuickStroke;   or SelectStroke, ParameterStroke
//     strokecode = E00F;          hexadecimal; no hexadecimal number gives the code 0
//     Selection = ({ selectChar = "m"; strokecode = E00F; }, ...);   select strokes }
// The editor keeps Return (control-M), Tab (control-I), control-H, control-A, control-D
// and control-E for text editing: a map should not bind them.
class TESSALINE_EXPORT QYStrokeManager : public core::Object
{
    CORE_OBJECT(QYStrokeManager)
public:
    QYStrokeManager();
    ~QYStrokeManager() override;

    // Adds the entries of the map file at the path to the stroke map (an entry replaces
    // one of the same key). NO, the map unchanged and a log line, when the file cannot be
    // read or holds no array; malformed entries are skipped with a log line each.
    static bool initializeStrokesFromPath(const QString &path);

    // The keystroke for one key-down, or nil when there is none (yet): an empty key-down,
    // or a key collected as a parameter. Outside formula mode control-A, -D, -E and Tab
    // come back as themselves at once and leave a pending stroke pending.
    core::Ref<QYStroke> strokeForKeyDownFormulaMode(const QString &characters, bool formulaMode);

    // The stroke map as read from a map file's text, keyed by "controlChar": each entry a
    // mutable copy, its "Selection" a dictionary keyed by "selectChar". The error names
    // what is wrong with the whole text (no property list, no array); a malformed entry or
    // selection item is left out and named in a log line.
    [[nodiscard]] static core::Result<core::Ref<core::MutableDictionary>>
    readStrokeMap(QByteArrayView text);

    // Tests only: empties the stroke map (after filling it first, if it was not yet).
    static void emptyStrokeMapForTesting();

private:
    core::Ref<core::MutableString> _parameters;
    core::Ref<core::MutableDictionary> _controlDic;
};

} // namespace tessaline
