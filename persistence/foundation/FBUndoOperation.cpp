/*
 * Holds one registered call and replays it later: the constructor takes over target and argument,
 * and performReversal sends that argument to the target through the selector.
 */
#include "FBUndoOperation.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBUndoOperation, core::Object, "FBUndoOperation") {}

FBUndoOperation::FBUndoOperation(core::Id target, core::Selector selector, core::Id arg)
    : _target(std::move(target)), _selector(selector), _arg(std::move(arg))
{
}

void FBUndoOperation::performReversal()
{
    core::Argument a(_arg);
    _target->perform(_selector, std::span<const core::Argument>(&a, 1));
}

} // namespace keelstone
