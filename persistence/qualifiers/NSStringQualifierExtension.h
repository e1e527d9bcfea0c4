#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Selector.h>

#include <QString>

namespace keelstone {

class FBAttribute;

// The text helpers of the qualifier reader (FBQualifier::qualifierWithQualifierStringEntity).

// Whether the text holds as many "(" as ")" (the count only, not the nesting).
[[nodiscard]] KEELSTONE_EXPORT bool isBalanced(const QString &text);
// Spaces (U+0020 only) removed from both ends.
[[nodiscard]] KEELSTONE_EXPORT QString
stringAfterRemovingLeadingAndTailingSpaces(const QString &text);
// Removes bracket pairs that enclose the whole text, outermost first: "((a = 1))" gives
// "a = 1", while "(a = 1) AND (b = 2)" stays as it is, its two brackets belonging to
// different terms. Stops at the first character that is no bracket of such a pair (a space
// just inside the brackets stays).
[[nodiscard]] KEELSTONE_EXPORT QString
stringAfterRemovingLeadingAndTailingBrackets(const QString &text);
// Spaces, then enclosing brackets, removed once each.
[[nodiscard]] KEELSTONE_EXPORT QString cleanedString(const QString &text);
// The first operator text of the table (in its order) that occurs exactly once, with one
// space on each side: its selector, with the texts before and after it (spaces removed).
// A null selector when there is none.
[[nodiscard]] KEELSTONE_EXPORT core::Selector
operatorSelectorForLeftRight(const QString &text, QString *left, QString *right);
// The value the text stands for in a comparison with the attribute, by its column type:
// TRUE/FALSE for booleans; a number of the column's kind (integers, single precision for
// FLOAT and REAL, double precision for DOUBLE PRECISION, an exact decimal for NUMERIC and
// DECIMAL), nil for a text that is no number; the text between double quotes for
// character columns; a calendar date for DATE ("%Y-%m-%d"), TIME ("%H:%M:%S") and TIMESTAMP
// ("%Y-%m-%d %H:%M:%S"). nil when the text gives no value of the type.
[[nodiscard]] core::Id valueForAttribute(const QString &text, const FBAttribute &attribute);

} // namespace keelstone
