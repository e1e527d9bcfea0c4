#pragma once

#include <persistence/KeelstoneExport.h>

#include <QByteArray>
#include <QByteArrayView>

namespace keelstone {

// Reassembles frames (a 4-byte big-endian length, then the message) from the chunks a
// socket delivers, however they are cut: one byte at a time, a bare header, several
// frames in one chunk. A header announcing more than MaxMessageLength is reported before
// any of that message is awaited or allocated; the connection cannot go on after it.
class KEELSTONE_EXPORT FBFrameReader
{
public:
    static constexpr quint32 MaxMessageLength = 64u * 1024u * 1024u;

    enum class Status
    {
        Incomplete, // more bytes are needed
        Message,    // a message was taken
        TooLong     // the next frame announces more than MaxMessageLength
    };

    void append(QByteArrayView chunk);
    // Takes the next complete message off the waiting bytes.
    Status next(QByteArray *message);
    // The length the next frame's header announces; 0 while the header is incomplete.
    [[nodiscard]] quint32 announcedLength() const;
    // Bytes received that do not form a complete frame yet.
    [[nodiscard]] qsizetype waitingBytes() const { return _bytes.size() - _start; }
    void clear();

private:
    QByteArray _bytes;
    qsizetype _start = 0; // where the waiting bytes begin
};

} // namespace keelstone
