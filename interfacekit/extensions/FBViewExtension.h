#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/values/Geometry.h>

namespace ui {
class Image;
class View;
} // namespace ui

namespace panelore {

// A picture of the view's whole bounds, its subviews included (the rectangle does not
// narrow it); nil for a view that is not drawn (detached).
[[nodiscard]] PANELORE_EXPORT core::Ref<ui::Image> imageForRect(ui::View *view,
                                                                const core::Rect &rect);

} // namespace panelore
