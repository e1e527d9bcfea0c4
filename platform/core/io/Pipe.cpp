/*
 * Makes a system pipe and wraps both ends in handles that own them; setting O_CLOEXEC at creation
 * leaves no moment in which another thread's child program could inherit them.
 */
#include "Pipe.h"

#include "platform/core/runtime/Class.h"
#include "FileHandle.h"

#include <fcntl.h>
#include <unistd.h>

namespace core {

CORE_DEFINE_CLASS(Pipe, Object, "Pipe")
{
    c.alias(QStringLiteral("NSPipe"));
}

Pipe::Pipe(Ref<FileHandle> reading, Ref<FileHandle> writing)
    : _reading(std::move(reading)), _writing(std::move(writing))
{
}

Ref<Pipe> Pipe::pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    return make<Pipe>(make<FileHandle>(fds[0], true), make<FileHandle>(fds[1], true));
}

} // namespace core
