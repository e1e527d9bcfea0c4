#include "Reference.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(Reference, Link, "Reference") {}

Reference::Reference() = default;
Reference::~Reference() = default;

} // namespace tessaline
