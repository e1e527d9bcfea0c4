#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/values/Array.h>

namespace core {
class Bundle;
}

namespace tessaline {

// The factory values of the two lists that LaTeX export depends on, built anew from a bundle
// at each call (the application passes core::Bundle::mainBundle()). Entries are dictionaries.

// "filters": {"name", "path", "kind"} for the bundle's programs "generatePDF" (kind 0,
// "Generate PDF and open") and "generatePostScript" (kind 1, "Generate PostScript"), in that
// order, each only when it is a regular file the user may execute.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Array>
filtersFactoryValue(const core::Bundle &bundle);

// "documentClasses": {"name", "preamble" [, "kind"]} for every file "*.style" below the folder
// that holds the bundle's "AppIcon.icns", sorted by the path relative to that folder. "name" is
// that path without ".style"; "kind" is 0 when it contains "Book", else 1 when it contains
// "Article", else absent. Symbolic links are not followed; a file that cannot be read as UTF-8
// gives no entry. Empty without the icon.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Array>
documentClassesFactoryValue(const core::Bundle &bundle);

// The entries of a filter list whose "path" names a regular file the user may execute, in order.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Array> checkedFilters(const core::Array &filters);

// Whether the path names a regular file (symbolic links followed) that the user may execute.
[[nodiscard]] TESSALINE_EXPORT bool isExecutableFile(const QString &path);

} // namespace tessaline
