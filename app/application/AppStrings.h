#pragma once

#include <app/QuillaryAppExport.h>

#include <QString>

namespace quillary {

// The application's own texts, looked up in the main bundle's string table (an empty table
// is "Localizable"); a missing key answers the key.
[[nodiscard]] QUILLARYAPP_EXPORT QString localizedString(const QString &key,
                                                         const QString &table = {});

} // namespace quillary
