#include "Footnote.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(Footnote, Link, "Footnote") {}

Footnote::Footnote() = default;
Footnote::~Footnote() = default;

} // namespace tessaline
