/*
 * Buffers socket bytes and cuts them into messages: append adds at the end, next moves a start
 * index past each message taken. Used bytes are dropped once nothing waits or the used head is
 * large and outweighs the rest.
 */
#include "FBFrameReader.h"

#include <QtEndian>

namespace keelstone {

void FBFrameReader::append(QByteArrayView chunk)
{
    if (_start > 0 && _start == _bytes.size()) {
        _bytes.clear();
        _start = 0;
    }
    _bytes.append(chunk.data(), chunk.size());
}

quint32 FBFrameReader::announcedLength() const
{
    if (waitingBytes() < 4)
        return 0;
    return qFromBigEndian<quint32>(_bytes.constData() + _start);
}

FBFrameReader::Status FBFrameReader::next(QByteArray *message)
{
    if (waitingBytes() < 4)
        return Status::Incomplete;
    const quint32 length = announcedLength();
    if (length > MaxMessageLength)
        return Status::TooLong;
    // With 14 bytes waiting and a length of 10, 10 < 10 is false: the message is taken.
    if (waitingBytes() - 4 < qsizetype(length))
        return Status::Incomplete;
    if (message)
        *message = _bytes.mid(_start + 4, length);
    _start += 4 + qsizetype(length);
    if (_start == _bytes.size()) {
        _bytes.clear();
        _start = 0;
    } else if (_start > 64 * 1024 && _start > _bytes.size() / 2) {
        // Keep the waiting bytes from trailing a long consumed head.
        _bytes.remove(0, _start);
        _start = 0;
    }
    return Status::Message;
}

void FBFrameReader::clear()
{
    _bytes.clear();
    _start = 0;
}

} // namespace keelstone
