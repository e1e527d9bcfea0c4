#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/runtime/Ref.h>

#include <QByteArray>

#include <memory>

class QSocketNotifier;

namespace core {
class FileHandle;
}

namespace quillary {

// The writing end of a job tool's standard input, fed with what the user types into the job's
// log. Writing never blocks the application: what the pipe cannot take at once waits here, up
// to Capacity bytes, and goes as the pipe drains; beyond that typed text is dropped, with one
// system-log line for the job. A reading end that has gone ends the relay silently. Owns the
// handle; closing it (or freeing the relay) drops what still waits.
class QUILLARYAPP_EXPORT JobInput
{
public:
    static constexpr qsizetype Capacity = 1024 * 1024;

    explicit JobInput(core::Ref<core::FileHandle> handle);
    ~JobInput();
    JobInput(const JobInput &) = delete;
    JobInput &operator=(const JobInput &) = delete;

    void write(const QByteArray &bytes);
    // Bytes waiting for room in the pipe.
    [[nodiscard]] qsizetype pendingLength() const { return _pending.size(); }
    void close();

private:
    void flush();

    core::Ref<core::FileHandle> _handle;
    QByteArray _pending;
    std::unique_ptr<QSocketNotifier> _notifier;
    bool _reportedOverflow = false;
};

} // namespace quillary
