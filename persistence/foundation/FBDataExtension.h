#pragma once

#include <persistence/KeelstoneExport.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace keelstone {

// The image format that a block of bytes starts with: "gif", "pdf", "png", "tiff"
// (big-endian only) or "jpg"; nothing for a block shorter than 8 bytes or another format.
[[nodiscard]] KEELSTONE_EXPORT std::optional<QString> imageType(const QByteArray &bytes);

} // namespace keelstone
