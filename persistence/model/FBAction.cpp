/*
 * Runs an entity's named operation for its effect alone: the inherited performOnObject does the
 * work, and the result it answers is dropped here on purpose.
 */
#include "FBAction.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBAction, FBEntityOperation, "FBAction") {}

void FBAction::performActionOnObject(const core::Id &object,
                                     const core::Ref<core::Array> &arguments) const
{
    (void)performOnObject(object, arguments, true, QStringLiteral("Action %1").arg(name()));
}

} // namespace keelstone
