/*
 * Names the format of a byte block by testing its first bytes against fixed signatures, answering
 * at the first match.
 */
#include "FBDataExtension.h"

namespace keelstone {

std::optional<QString> imageType(const QByteArray &bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    // The first six bytes, ending early at a zero byte.
    QByteArray head = bytes.left(6);
    if (const qsizetype zero = head.indexOf('\0'); zero >= 0)
        head.truncate(zero);
    if (head.startsWith("GIF8"))
        return QStringLiteral("gif");
    // The letters of PDF and PNG start at the second byte, so mid(1) skips the first one unread.
    if (head.mid(1).startsWith("PDF"))
        return QStringLiteral("pdf");
    if (head.mid(1).startsWith("PNG"))
        return QStringLiteral("png");
    if (head.startsWith("MM"))
        return QStringLiteral("tiff");
    if (head.startsWith("\xFF\xD8"))
        return QStringLiteral("jpg");
    return std::nullopt;
}

} // namespace keelstone
