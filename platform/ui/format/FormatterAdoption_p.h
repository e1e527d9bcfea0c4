#pragma once

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace ui {

class Formatter;
class NibLoader;

namespace detail {

// The formatter an interface file describes for a field or a column: "number:" or "date:"
// followed by the format ("number:#,##0.00", "date:%d.%m.%Y"); nil for an empty text. Any
// other text is a fault of the file and raises the internal-inconsistency exception.
core::Ref<Formatter> formatterOfInterfaceFile(const QString &description, const NibLoader &loader);

} // namespace detail
} // namespace ui
