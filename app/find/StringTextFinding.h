#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/values/Geometry.h>

#include <QString>

namespace quillary {

// Search options: ignore case, search from the end backwards.
inline constexpr unsigned CaseInsensitiveSearch = 1;
inline constexpr unsigned BackwardsSearch = 4;

// The wrapping search of the find panel, on a text with a selected range: forwards it looks
// from the end of the selection to the end of the text, then (with wrap) from the start of
// the text to the start of the selection; backwards the other way round, from the end of
// each part. The selection itself is never searched. The range found, or an empty range at
// NotFound.
[[nodiscard]] QUILLARYAPP_EXPORT core::Range
findStringSelectedRangeOptionsWrap(const QString &text, const QString &string,
                                   core::Range selectedRange, unsigned options, bool wrap);

// The string's first match within the range (the last one with BackwardsSearch).
[[nodiscard]] QUILLARYAPP_EXPORT core::Range rangeOfStringOptionsRange(const QString &text,
                                                                       const QString &string,
                                                                       unsigned options,
                                                                       core::Range range);

} // namespace quillary
