#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Fwd.h"
#include "platform/core/runtime/Result.h"

#include <QByteArray>
#include <QByteArrayView>

namespace core {

// Property lists in the OpenStep text form (read also in the XML form), UTF-8 out, and a
// binary serialized form of our own. A property list is a String, Data, Array or
// Dictionary (with string keys) of such objects; the writers write any other object as the
// string of its description.

// What reading yields: immutable objects, or MutableArray / MutableDictionary /
// MutableData for every container (strings stay immutable).
enum class PlistMutability
{
    Immutable,
    MutableContainers
};

// Compact is one line; Indented puts one entry per line, four blanks per level, and ends
// with a newline (files people read).
enum class PlistLayout
{
    Compact,
    Indented
};

// Readers and writers refuse containers nested deeper than this.
inline constexpr int MaxPropertyListDepth = 512;

// Reads one property list, in the OpenStep text form or the XML form (plist, dict, array,
// string, data, date, integer, real, true, false; dates become Date, integers, reals and
// booleans Number), each in UTF-8 or in UTF-16 with a byte-order mark. The text reader is
// lenient: // and /* */ comments, ' or " quotes,
// the escapes \a \b \f \n \r \t \v \\ \" \', octal (\012, bytes above 0x7F in the
// NEXTSTEP set) and \U with up to four hex digits, raw UTF-8 inside quotes, blanks
// inside data, a missing last ';' in a dictionary, a trailing ',' in an array; the last
// of equal keys wins. Unquoted strings consist of A-Z a-z 0-9 _ $ . / : -.
// The error reads "line L, column C (offset O): what" (columns count characters).
[[nodiscard]] CORE_EXPORT Result<Id>
readPropertyList(QByteArrayView text, PlistMutability mutability = PlistMutability::Immutable);
// The same, answering nil for text that is not valid UTF-8 and raising
// NSParseErrorException (with the error above as reason) for any other fault.
[[nodiscard]] CORE_EXPORT Id
propertyListFromData(QByteArrayView text, PlistMutability mutability = PlistMutability::Immutable);

// A string table: "key" = "value"; entries, "key"; meaning "key" = "key";, comments,
// no enclosing braces, in UTF-8 or in UTF-16 with a byte-order mark. Errors as above.
[[nodiscard]] Result<Ref<Dictionary>> CORE_EXPORT
readStringsFile(QByteArrayView text, PlistMutability mutability = PlistMutability::Immutable);
[[nodiscard]] Ref<Dictionary> CORE_EXPORT
stringsFileFromData(QByteArrayView text, PlistMutability mutability = PlistMutability::Immutable);

// Writes pure ASCII. A string is unquoted only when it is non-empty, made of the
// unquoted characters above and does not start with a comment opener ("//", "/*");
// quoted strings escape \" \\ \n \t \r, and every other control or non-ASCII character
// as \U with four lower-case hex digits per UTF-16 unit. Data is "<0a1b2c3d 4e>",
// arrays "(a, b)", dictionaries "{ key = value; }" in the dictionary's order.
// Raises NSInvalidArgumentException for nil or nesting deeper than the limit (a cycle).
[[nodiscard]] CORE_EXPORT QByteArray writePropertyList(const Id &plist,
                                                       PlistLayout layout = PlistLayout::Compact);
// One "key" = "value"; line per entry.
[[nodiscard]] CORE_EXPORT QByteArray writeStringsFile(const Ref<Dictionary> &table);

// The binary serialized form: versioned, every length and count checked against the
// input. The same objects as the text writer (other objects become strings).
[[nodiscard]] CORE_EXPORT QByteArray serializePropertyList(const Id &plist);
[[nodiscard]] Result<Id>
    CORE_EXPORT readSerializedPropertyList(QByteArrayView bytes,
                                           PlistMutability mutability = PlistMutability::Immutable);
// Raises NSParseErrorException on damaged or hostile input.
[[nodiscard]] CORE_EXPORT Id deserializePropertyList(
    QByteArrayView bytes, PlistMutability mutability = PlistMutability::Immutable);

} // namespace core
