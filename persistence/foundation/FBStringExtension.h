#pragma once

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
[[nodiscard]] std::optional<QString> stringWithContentsOfFile(const QString &path,
                                                              bool prepareForApache);
[[nodiscard]] QString stringWithCharacter(char16_t c);
// The text count times in a row; empty for a count of 0 or less.
[[nodiscard]] QString stringByChaining(const QString &s, int count);

// Repairs the property-list text that the server answers to EXTRACT statements: runs of
// backslashes become one backslash, and a semicolon goes between a double quote and a
// closing brace that directly follows it.
[[nodiscard]] QString fixPropertyListString(const QString &s);

[[nodiscard]] QString stringAfterRemovingFirstCharacter(const QString &s);
[[nodiscard]] QString stringAfterRemovingLastCharacter(const QString &s);
// Without one final line feed.
[[nodiscard]] QString stringAfterRemovingTailingLinefeed(const QString &s);
// Without the run of set members at the start (at the end); a text made only of members
// gives an empty text either way.
[[nodiscard]] QString stringAfterRemovingLeadingCharactersFromSet(const QString &s,
                                                                  const core::CharacterSet &set);
[[nodiscard]] QString stringAfterRemovingLeadingCharactersInString(const QString &s,
                                                                   const QString &characters);
[[nodiscard]] QString stringAfterRemovingTailingCharactersFromSet(const QString &s,
                                                                  const core::CharacterSet &set);
// Every member removed, the other characters kept in order.
[[nodiscard]] QString stringAfterRemovingAllOccurancesFromSet(const QString &s,
                                                              const core::CharacterSet &set);
// Always adds one line feed.
[[nodiscard]] QString stringAfterAddingTailingLinefeed(const QString &s);

// Every occurrence replaced, searching on after the inserted replacement (so it is never
// searched again); an empty search text finds nothing.
[[nodiscard]] QString stringAfterReplacingAllOccurancesOfString(const QString &s,
                                                                const QString &search,
                                                                const QString &replacement);
[[nodiscard]] QString stringAfterRemovingAllOccurancesOfString(const QString &s,
                                                               const QString &search);
// Non-overlapping occurrences ("aa" is in "aaa" once); 0 for an empty search text.
[[nodiscard]] int numberOfOccurancesOfString(const QString &s, const QString &search);

} // namespace keelstone
