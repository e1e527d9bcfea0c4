#pragma once

// Parts described in text: what quillary-formula prints of a formula, and what the tests
// compare.
#include <formula/parts/FloatGeometry.h>
#include <formula/parts/Part.h>

#include <QString>
#include <QStringList>

namespace core {
class Array;
}

namespace tessaline {

class ParentPart;

[[nodiscard]] QString kindName(PARTKIND kind);
[[nodiscard]] QString statusName(SELSTATUS status);

// The shape of a part in one line. A text part is its contents ('' when empty) marked by its
// kind: x (identifier), 12# (number), sin() (function), +' (operator), ij~ (name), d? (kind
// unknown); a vector identifier ends in *, a presentation token begins with ^. A row is
// [its children], any other parent Class[its children], any other part its class name.
[[nodiscard]] QString shapeOf(const Part &part);
// The shapes of the parts, separated by blanks; "nil" for none.
[[nodiscard]] QString shapeOf(const core::Array *parts);
// The shapes of the parent's children, separated by blanks.
[[nodiscard]] QString shapeOfChildren(const ParentPart &parent);

// A part with its geometry, one line: class, kind, flags, contents, size, ascender, middle
// line, glyph locations; then its MathML and its LaTeX, each on a line of its own.
[[nodiscard]] QStringList detailsOf(Part &part);
// The layout of a tree, one line per part, children indented under their parent: class,
// kind, contents, status, frame inside the formula, middle line, ascender.
[[nodiscard]] QStringList layoutOf(Part &part, const FloatRect &frame);

} // namespace tessaline
