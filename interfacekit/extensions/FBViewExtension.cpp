/*
 * Leaves the picture to the view's own imageOfBounds; a null view gives nil.
 */
#include "FBViewExtension.h"

#include <platform/ui/app/View.h>
#include <platform/ui/graphics/Image.h>

namespace panelore {

core::Ref<ui::Image> imageForRect(ui::View *view, const core::Rect &)
{
    return view ? view->imageOfBounds() : core::Ref<ui::Image>();
}

} // namespace panelore
