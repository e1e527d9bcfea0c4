#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

namespace keelstone {

// One registered reversal: an operation taking one object argument, the object to send it
// to and that argument. Target and argument are held.
class KEELSTONE_EXPORT FBUndoOperation : public core::Object
{
    CORE_OBJECT(FBUndoOperation)
public:
    FBUndoOperation() = default;
    FBUndoOperation(core::Id target, core::Selector selector, core::Id arg);

    [[nodiscard]] const core::Id &target() const { return _target; }
    [[nodiscard]] core::Selector selector() const { return _selector; }
    [[nodiscard]] const core::Id &arg() const { return _arg; }

    // Sends the operation with its argument to the target (registered operations only).
    void performReversal();

private:
    core::Id _target;
    core::Selector _selector;
    core::Id _arg;
};

} // namespace keelstone
