/*
 * Registers a column class without behaviour of its own; the table association recognises it by
 * class.
 */
#include "FBSwitchColumnAssociation.h"

#include <platform/core/runtime/Class.h>

namespace panelore {

CORE_DEFINE_CLASS(FBSwitchColumnAssociation, FBColumnAssociation, "FBSwitchColumnAssociation") {}

FBSwitchColumnAssociation::~FBSwitchColumnAssociation() = default;

} // namespace panelore
