#pragma once

#include <app/QuillaryAppExport.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillary {

// The bytes of a BibTeX file: Latin-1 when every character fits, otherwise UTF-8 without a
// byte-order mark (BibTeX reads UTF-8, not UTF-16).
[[nodiscard]] QUILLARYAPP_EXPORT QByteArray bibtexFileData(const QString &text);

// A BibTeX file's text: UTF-16 after either byte-order mark, UTF-8 after its mark (dropped)
// or when the bytes are valid UTF-8 beyond ASCII, Latin-1 otherwise. Never fails; an odd
// last byte of UTF-16 is dropped.
[[nodiscard]] QUILLARYAPP_EXPORT QString bibtexFileText(QByteArrayView data);

} // namespace quillary
