#pragma once

#include <optional>

class QEvent;
class QWidget;

namespace ui::detail {

// The layer's handling of Qt's drag events (enter, move, leave, drop) that reach a widget
// of a view registered for dragged types; nullopt leaves the event to Qt.
std::optional<bool> routeDrag(QWidget *receiver, QEvent *event);

} // namespace ui::detail
