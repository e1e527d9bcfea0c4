/*
 * Registers the class with its alias and builds a representation measuring one point per pixel.
 */
#include "ImageRep.h"

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(ImageRep, core::Object, "ImageRep")
{
    c.alias(QStringLiteral("NSImageRep"));
}

// The size is read from _pixels, not the moved-from argument, so _pixels must stay declared first.
ImageRep::ImageRep(QImage pixels)
    : _pixels(std::move(pixels)), _size{double(_pixels.width()), double(_pixels.height())}
{
}

} // namespace ui
