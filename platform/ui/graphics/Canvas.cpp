#include "Canvas.h"

namespace ui {

Canvas::~Canvas() = default;

} // namespace ui
