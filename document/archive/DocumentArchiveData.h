#pragma once

// The bytes of a document archive: the platform archiver's data of the archive dictionary.
// Every road that carries an archive (the pasteboard, ".qypkg" files, the import preview, the
// reader) goes through these two functions and nothing else unarchives its bytes.
#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QByteArrayView>

namespace tessaline {

// Archive bytes are outside input: the decoder makes property-list objects only, each array
// and dictionary in one place, nested at most this deep, with a dictionary as root.
inline constexpr int MaxDocumentArchiveDepth = 16;

[[nodiscard]] TESSALINE_EXPORT QByteArray
documentArchiveData(const core::Ref<core::Dictionary> &dictionary);

// The archive dictionary, or the error text of what the bytes break.
[[nodiscard]] TESSALINE_EXPORT core::Result<core::Ref<core::Dictionary>>
readDocumentArchive(QByteArrayView bytes);

} // namespace tessaline
