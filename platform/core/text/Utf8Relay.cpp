#include "Utf8Relay.h"

namespace core {

namespace {

// The length of the sequence a lead byte starts; 0 for a byte that starts none.
int sequenceLength(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return 2;
    if (byte >= 0xE0 && byte <= 0xEF)
        return 3;
    if (byte >= 0xF0 && byte <= 0xF4)
        return 4;
    return 0;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Where an incomplete sequence at the end of the bytes begins; their size when none.
qsizetype incompleteTail(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[n - back]);
        if (isContinuation(byte))
            continue;
        const int length = sequenceLength(byte);
        return length > back ? n - back : n;
    }
    return n;
}

} // namespace

QString Utf8Relay::decode(const QByteArray &chunk)
{
    QByteArray bytes = _carried + chunk;
    const qsizetype cut = incompleteTail(bytes);
    _carried = bytes.mid(cut);
    bytes.truncate(cut);
    return QString::fromUtf8(bytes);
}

QString Utf8Relay::finish()
{
    const QString rest = QString::fromUtf8(_carried);
    _carried.clear();
    return rest;
}

} // namespace core
