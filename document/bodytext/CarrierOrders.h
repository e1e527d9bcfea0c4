#pragma once

#include <formula/TessalineExport.h>

#include <QStringList>

namespace tessaline {

// The fixed orders in which a body text's elements are woken and written back. A theorem is
// read first and written after the emphases, so that everything inside a theorem lands in its
// element; links come last both ways.

// The carrier classes by name, in the order the wake-up reads their elements: theorem,
// emphasis, formula, enumerate, figure, wrapper. A name no registered class answers is passed
// over, so its elements stay text and are stored again unchanged.
[[nodiscard]] TESSALINE_EXPORT const QStringList &propertyCarrierWakeUpOrder();
// The carrier attributes in the order the save path writes their elements: emphasis, theorem,
// formula, enumerate, figure, wrapper.
[[nodiscard]] TESSALINE_EXPORT const QStringList &propertyCarrierShutdownOrder();

} // namespace tessaline
