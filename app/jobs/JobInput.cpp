/*
 * Relays bytes to a pipe through a queue. write() appends to _pending and calls flush(), which
 * hands over what the pipe takes and, when some is left, has a socket notifier call it again.
 * close() gives up notifier, queue and handle together; a null _handle then makes write() and
 * flush() return at once.
 */
#include "JobInput.h"

#include <platform/core/io/FileHandle.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>

#include <QSocketNotifier>

namespace quillary {

JobInput::JobInput(core::Ref<core::FileHandle> handle) : _handle(std::move(handle)) {}

JobInput::~JobInput()
{
    close();
}

void JobInput::write(const QByteArray &bytes)
{
    if (!_handle || bytes.isEmpty())
        return;
    const qsizetype room = Capacity - _pending.size();
    if (bytes.size() > room && !_reportedOverflow) {
        _reportedOverflow = true;
        core::Log::warning(QStringLiteral("The job's input is full: typed text beyond %1 bytes "
                                          "waiting for the tool is dropped")
                               .arg(Capacity));
    }
    // With 1048570 bytes waiting, room is 6: of a 10-byte text the first 6 are queued and the
    // other 4 are lost.
    _pending += bytes.left(room);
    flush();
}

void JobInput::flush()
{
    if (!_handle)
        return;
    try {
        while (!_pending.isEmpty()) {
            const qsizetype written = _handle->writeDataWithoutWaiting(_pending);
            if (written == 0)
                break;
            // A partial write takes bytes off the front only, so the rest still goes out in the
            // order it was typed.
            _pending.remove(0, written);
        }
    } catch (const core::Exception &) {
        // Nothing reads the tool's input any more.
        close();
        return;
    }
    if (_pending.isEmpty()) {
        // A write notifier keeps firing while the pipe has room, so leaving it on with nothing to
        // send would keep the event loop busy.
        if (_notifier)
            _notifier->setEnabled(false);
        return;
    }
    // The pipe is full: the rest goes once the reader has taken some.
    if (!_notifier) {
        _notifier =
            std::make_unique<QSocketNotifier>(_handle->fileDescriptor(), QSocketNotifier::Write);
        QObject::connect(_notifier.get(), &QSocketNotifier::activated, [this] { flush(); });
    }
    _notifier->setEnabled(true);
}

void JobInput::close()
{
    if (_notifier) {
        _notifier->setEnabled(false);
        // It may be signalling now: Qt deletes it once back in the loop.
        _notifier.release()->deleteLater();
    }
    _pending.clear();
    if (_handle)
        _handle->closeFile();
    _handle = nullptr;
}

} // namespace quillary
