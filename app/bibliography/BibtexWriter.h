#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace quillary {

// The BibTeX text of the entries (stored entries or entry dictionaries alike: read through
// valueForKey), in their order, numbered from 1: "@type{key," with the identifier as key, or
// the number without one; every mandatory field of the type (empty braces without value),
// the optional ones with a value, both escaped for LaTeX in the table's order; "keywords"
// and "annote" as stored. No inputType writes "article", one outside the table "misc". No entries
// give an empty text.
[[nodiscard]] QUILLARYAPP_EXPORT QString
bibtexStringForEntries(const core::Ref<core::Array> &entries);

} // namespace quillary
