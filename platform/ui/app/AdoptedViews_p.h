#pragma once

#include "View.h"

#include <platform/core/runtime/Selector.h>

namespace ui::detail {

// The view of a widget of an interface file that no control adopts.
class WidgetView final : public View
{
public:
    explicit WidgetView(QWidget *widget) : View(widget) {}
};

// The view of a button of an interface file that no control adopts: a click sends its
// action to its target (nil: the responder chain) with the view as sender.
class WidgetControl final : public View
{
    CORE_OBJECT(WidgetControl)
public:
    WidgetControl();
    explicit WidgetControl(QWidget *button);

    [[nodiscard]] core::Object *target() const { return _target; }
    void setTarget(core::Object *target) { _target = target; }
    [[nodiscard]] core::Selector action() const { return _action; }
    void setAction(core::Selector action) { _action = action; }

private:
    core::Object *_target = nullptr; // not owned
    core::Selector _action;
};

// Puts a widget of the layer's own in the place of one an interface file made (its parent,
// layout slot, name, geometry, size limits and tool tip; the file's child widgets move over
// when asked) and deletes the file's widget.
void replaceDesignerWidget(QWidget *widget, QWidget *own, bool moveChildren);

} // namespace ui::detail
