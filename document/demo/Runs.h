#pragma once

#include <QStringList>

namespace core {
class AttributedString;
}

namespace documentdemo {

// The runs of a woken text, one line each: the characters in double quotes (line feeds and
// tabs as \n and \t), then the attributes by name, each value shown briefly: a stored object
// as its entity and key ("Body 12"), a font as its name and size, a number as itself, any
// other object as its class.
[[nodiscard]] QStringList describeRuns(const core::AttributedString &text);

// The theorems, emphases and lists of a woken text, in text order: a theorem's stored object,
// key word, label and addition; an emphasis's kind and text; a list's tree, one item a line
// (kind, counter, level and text), indented by its depth.
[[nodiscard]] QStringList describeStructures(const core::AttributedString &text);

} // namespace documentdemo
