#pragma once

#include <tools/common/JobtoolExport.h>

#include <QByteArray>
#include <QString>

namespace jobtool {

// Decodes a program's output chunk by chunk as UTF-8: a sequence cut at a chunk's end is
// carried to the next chunk, an invalid byte becomes U+FFFD, ASCII passes unchanged.
class JOBTOOL_EXPORT Utf8Relay
{
public:
    // The text of the chunk, without the incomplete sequence at its end.
    [[nodiscard]] QString decode(const QByteArray &chunk);
    // What is left at the end of the stream (an incomplete sequence gives U+FFFD).
    [[nodiscard]] QString finish();

private:
    QByteArray _carried;
};

} // namespace jobtool
