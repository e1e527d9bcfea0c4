#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/values/Array.h>

namespace keelstone {

class FBUndoOperation;

enum UNDOMANAGER_CONDITION
{
    NORMAL = 0,
    UNDOING = 1,
    REDOING = 2
};

// Undo and redo stacks of reversals. Each change registers the operation that reverses
// it; undo performs the latest one, and what that reversal registers lands on the redo
// stack (and the other way round for redo). The manager owns both stacks.
class KEELSTONE_EXPORT FBUndoManager : public core::Object
{
    CORE_OBJECT(FBUndoManager)
public:
    FBUndoManager();
    ~FBUndoManager() override;

    // Outside undo and redo the redo stack is emptied; while undoing the reversal goes on
    // the redo stack; while redoing on the undo stack, the redo stack left as it is.
    void registerUndoWithTarget(const core::Id &target, core::Selector selector,
                                const core::Id &arg);
    void undo();
    void redo();
    // Undoes everything; what is registered meanwhile lands on the redo stack.
    void undoAll();
    void forgetAll();
    // Removes every reversal whose target is that very object, from both stacks.
    void forgetAllWithTarget(const core::Id &target);

    [[nodiscard]] bool canUndo() const { return !_undoOperations->isEmpty(); }
    [[nodiscard]] bool canRedo() const { return !_redoOperations->isEmpty(); }
    [[nodiscard]] bool isUndoing() const { return _condition == UNDOING; }
    [[nodiscard]] bool isRedoing() const { return _condition == REDOING; }
    [[nodiscard]] UNDOMANAGER_CONDITION condition() const { return _condition; }

    // Records nothing and answers the manager; calls sent to it then are swallowed.
    core::Ref<FBUndoManager> prepareWithInvocationTarget(const core::Id &target);
    void forwardInvocation(core::Invocation &invocation) override;

    [[nodiscard]] const core::Ref<core::MutableArray> &undoOperations() const
    {
        return _undoOperations;
    }
    [[nodiscard]] const core::Ref<core::MutableArray> &redoOperations() const
    {
        return _redoOperations;
    }

private:
    // Performs the top of `stack` under `condition` and removes it; nothing on an empty stack.
    void performTop(const core::Ref<core::MutableArray> &stack, UNDOMANAGER_CONDITION condition);

    core::Ref<core::MutableArray> _undoOperations;
    core::Ref<core::MutableArray> _redoOperations;
    UNDOMANAGER_CONDITION _condition = NORMAL;
};

} // namespace keelstone
