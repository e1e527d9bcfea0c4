#include "Bibliography.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(Bibliography, keelstone::FBObject, "Bibliography") {}

Bibliography::Bibliography() = default;
Bibliography::~Bibliography() = default;

} // namespace tessaline
