/*
 * Registers the rectangle holder's class and describes it by its rectangle's text.
 */
#include "RectObject.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(RectObject, core::Object, "RectObject") {}

QString RectObject::description() const
{
    return _rect.toString();
}

} // namespace tessaline
