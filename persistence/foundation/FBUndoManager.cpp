/*
 * Keeps the reversals of changes on an undo and a redo stack and runs them from the top. A
 * reversal is expected to register its own opposite while it runs, and _condition steers that
 * registration to the other stack, which is how an undone change becomes redoable.
 */
#include "FBUndoManager.h"

#include "FBUndoOperation.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBUndoManager, core::Object, "FBUndoManager") {}

FBUndoManager::FBUndoManager()
    : _undoOperations(core::MutableArray::with()), _redoOperations(core::MutableArray::with())
{
}

FBUndoManager::~FBUndoManager() = default;

void FBUndoManager::registerUndoWithTarget(const core::Id &target, core::Selector selector,
                                           const core::Id &arg)
{
    CORE_ASSERT(target);
    core::Id op(new FBUndoOperation(target, selector, arg));
    switch (_condition) {
    case NORMAL:
        _undoOperations->addObject(op);
        // A fresh change invalidates what was undone before it. A registration during redo skips
        // this, so the remaining redo steps survive.
        _redoOperations->removeAllObjects();
        break;
    case UNDOING:
        _redoOperations->addObject(op);
        break;
    case REDOING:
        _undoOperations->addObject(op);
        break;
    }
}

void FBUndoManager::performTop(const core::Ref<core::MutableArray> &stack,
                               UNDOMANAGER_CONDITION condition)
{
    if (stack->isEmpty())
        return;
    // Holds the operation while it runs, even if the reversal empties the stacks.
    core::Ref<FBUndoOperation> op = core::cast<FBUndoOperation>(stack->lastObject());
    const UNDOMANAGER_CONDITION before = _condition;
    _condition = condition;
    // Restores on an exception as well, and to the previous value, so an undo nested in a reversal
    // does not reset the outer condition.
    struct Restore
    {
        FBUndoManager *m;
        UNDOMANAGER_CONDITION c;
        ~Restore() { m->_condition = c; }
    } restore{this, before};
    op->performReversal();
    // The reversal may have changed the stacks (forgetAll...); remove that very operation
    // if it is still there. When it raises, it stays for another try.
    stack->removeObjectIdenticalTo(op);
}

void FBUndoManager::undo()
{
    performTop(_undoOperations, UNDOING);
}

void FBUndoManager::redo()
{
    performTop(_redoOperations, REDOING);
}

void FBUndoManager::undoAll()
{
    // Each pass removes one operation and registrations go to the redo stack, so this ends.
    while (!_undoOperations->isEmpty())
        performTop(_undoOperations, UNDOING);
}

void FBUndoManager::forgetAll()
{
    _undoOperations->removeAllObjects();
    _redoOperations->removeAllObjects();
}

void FBUndoManager::forgetAllWithTarget(const core::Id &target)
{
    auto sameTarget = [&](const core::Id &o) {
        // The cast relies on registerUndoWithTarget, which puts nothing but FBUndoOperation
        // objects on the stacks.
        return static_cast<FBUndoOperation *>(o.get())->target() == target;
    };
    std::erase_if(_undoOperations->mutableItems(), sameTarget);
    std::erase_if(_redoOperations->mutableItems(), sameTarget);
}

core::Ref<FBUndoManager> FBUndoManager::prepareWithInvocationTarget(const core::Id &)
{
    return core::Ref<FBUndoManager>(this);
}

void FBUndoManager::forwardInvocation(core::Invocation &) {}

} // namespace keelstone
