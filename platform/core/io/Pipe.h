#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"

namespace core {

class FileHandle;

// A one-way channel: what is written to the writing handle is read from the reading
// handle. Both handles own their descriptors (close-on-exec); a task given the pipe
// closes this process's copy of the end the child uses once it is launched.
class CORE_EXPORT Pipe : public Object
{
    CORE_OBJECT(Pipe)
public:
    Pipe(Ref<FileHandle> reading, Ref<FileHandle> writing);
    // A new pipe; nil when the system has no descriptors left.
    static Ref<Pipe> pipe();

    [[nodiscard]] const Ref<FileHandle> &fileHandleForReading() const { return _reading; }
    [[nodiscard]] const Ref<FileHandle> &fileHandleForWriting() const { return _writing; }

private:
    Ref<FileHandle> _reading;
    Ref<FileHandle> _writing;
};

} // namespace core
