#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <optional>

namespace core {
class AttributedString;
class MutableDictionary;
} // namespace core

namespace tessaline {

// The element scanners: each cuts one element (its name, its attributes and its contents)
// out of a text, for the MathML reader and the tag reader of body texts. They hold no state
// between calls and take the text as it stands (no character references). From the start
// index, blanks and line ends are skipped before "<", the name is a run of letters, then
// comes "/>" (an empty element: empty contents), a blank and attributes up to ">", or ">".
// The contents end at the closing tag of the same name; nested elements of the same name
// are counted, others are carried along as text, and a text holding the closing text
// ("mi>" in an "mi" element) ends the element there. Names match the closing tag ignoring
// case.
//
// The out arguments may be null: the name (a null text until an element is found), the
// attributes (a new dictionary on every call: the blank-separated pieces holding "=", each
// value without its double quotes) and the stop index (just behind the closing tag). An
// unterminated element or an ill-formed start tag answers nothing. A start index outside
// the text raises NSRangeException.

// The plain scanner: blanks and line ends before each scanned piece are dropped from the
// contents (so leading blanks are lost; blanks inside a text stay).
[[nodiscard]] TESSALINE_EXPORT std::optional<QString>
contentsForTagAttributesStartLocationStopLocation(const QString &string, QString *tag,
                                                  core::Ref<core::MutableDictionary> *attributes,
                                                  qsizetype startLocation, qsizetype *stopLocation);
// The same from index 0.
[[nodiscard]] TESSALINE_EXPORT std::optional<QString>
contentsForTagAttributes(const QString &string, QString *tag,
                         core::Ref<core::MutableDictionary> *attributes);

// The attributed scanner: the contents are exactly the characters between the tags, each
// with its attributes. An element not closed is written to the system log ("closing tag
// missing") and answers nil.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::AttributedString>
attributedContentsForTagAttributesStartLocationStopLocation(
    const core::AttributedString &string, QString *tag,
    core::Ref<core::MutableDictionary> *attributes, qsizetype startLocation,
    qsizetype *stopLocation);

} // namespace tessaline
