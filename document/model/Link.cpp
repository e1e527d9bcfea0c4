#include "Link.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(Link, keelstone::FBObject, "Link") {}

Link::Link() = default;
Link::~Link() = default;

} // namespace tessaline
