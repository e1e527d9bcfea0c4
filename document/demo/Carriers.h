#pragma once

#include <QImage>
#include <QStringList>

namespace core {
class AttributedString;
}

namespace documentdemo {

// The carriers of a woken text in text order, one line each:
//   formula KEY size W x H baseline offset B mathml M latex L
//   figure KEY options OPTIONS
//   wrapper KEY file NAME
// KEY is the stored object's key, "-" without one.
[[nodiscard]] QStringList describeCarriers(const core::AttributedString &text);

// Every formula cell of the text, one below the other in text order, drawn by the cell itself
// into a flipped image at two pixels per point on white; a null image when there is none.
[[nodiscard]] QImage drawFormulaCells(const core::AttributedString &text);

} // namespace documentdemo
