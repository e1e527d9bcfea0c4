#pragma once

#include "platform/core/CoreExport.h"

#include <QByteArray>
#include <QString>

namespace core {

// Decodes a stream read in chunks (a program's output) as UTF-8: a sequence cut at a chunk's end is
// carried to the next chunk, an invalid byte becomes U+FFFD, ASCII passes unchanged.
class CORE_EXPORT Utf8Relay
{
public:
    // The text of the chunk, without the incomplete sequence at its end.
    [[nodiscard]] QString decode(const QByteArray &chunk);
    // What is left at the end of the stream (an incomplete sequence gives U+FFFD).
    [[nodiscard]] QString finish();

private:
    QByteArray _carried;
};

} // namespace core
