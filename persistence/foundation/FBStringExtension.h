#pragma once

#include <persistence/KeelstoneExport.h>

#include <QString>

#include <optional>

namespace core {
class CharacterSet;
}

namespace keelstone {

// Small text operations shared by the whole system. Texts are UTF-16; no operation changes
// its argument, and one that finds nothing to change answers the text as it was.

// The file's text (UTF-8, or Latin-1 when the bytes are no valid UTF-8); with
// prepareForApache every carriage return becomes a line feed. Nothing when unreadable.
[[nodiscard]] KEELSTONE_EXPORT std::optional<QString>
stringWithContentsOfFile(const QString &path, bool prepareForApache);
[[nodiscard]] KEELSTONE_EXPORT QString stringWithCharacter(char16_t c);
// The text count times in a row; empty for a count of 0 or less.
[[nodiscard]] KEELSTONE_EXPORT QString stringByChaining(const QString &s, int count);

// Repairs the property-list text that the server answers to EXTRACT statements: runs of
// backslashes become one backslash, and a semicolon goes between a double quote and a
// closing brace that directly follows it.
[[nodiscard]] KEELSTONE_EXPORT QString fixPropertyListString(const QString &s);

[[nodiscard]] KEELSTONE_EXPORT QString stringAfterRemovingFirstCharacter(const QString &s);
[[nodiscard]] KEELSTONE_EXPORT QString stringAfterRemovingLastCharacter(const QString &s);
// Without one final line feed.
[[nodiscard]] KEELSTONE_EXPORT QString stringAfterRemovingTailingLinefeed(const QString &s);
// Without the run of set members at the start (at the end); a text made only of members
// gives an empty text either way.
[[nodiscard]] KEELSTONE_EXPORT QString
stringAfterRemovingLeadingCharactersFromSet(const QString &s, const core::CharacterSet &set);
[[nodiscard]] KEELSTONE_EXPORT QString
stringAfterRemovingLeadingCharactersInString(const QString &s, const QString &characters);
[[nodiscard]] KEELSTONE_EXPORT QString
stringAfterRemovingTailingCharactersFromSet(const QString &s, const core::CharacterSet &set);
// Every member removed, the other characters kept in order.
[[nodiscard]] KEELSTONE_EXPORT QString
stringAfterRemovingAllOccurancesFromSet(const QString &s, const core::CharacterSet &set);
// Always adds one line feed.
[[nodiscard]] KEELSTONE_EXPORT QString stringAfterAddingTailingLinefeed(const QString &s);

// Every occurrence replaced, searching on after the inserted replacement (so it is never
// searched again); an empty search text finds nothing.
[[nodiscard]] KEELSTONE_EXPORT QString stringAfterReplacingAllOccurancesOfString(
    const QString &s, const QString &search, const QString &replacement);
[[nodiscard]] KEELSTONE_EXPORT QString
stringAfterRemovingAllOccurancesOfString(const QString &s, const QString &search);
// Non-overlapping occurrences ("aa" is in "aaa" once); 0 for an empty search text.
[[nodiscard]] KEELSTONE_EXPORT int numberOfOccurancesOfString(const QString &s,
                                                              const QString &search);

} // namespace keelstone
