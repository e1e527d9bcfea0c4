#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QStringView>

namespace quillary {

// One BibTeX entry body (the text between the braces after its entry type) to its entry
// dictionary: "inputType" (the given table row), "identifier" (the part without "=") and
// one string per field, keyed by the lower-case name ("OPT" dropped, "abstract" read as
// "annote"), its value freed of quotes, line ends outside braces, LaTeX accents, the escapes
// \# \$ \% \_ \& and braces.
// A value's brace groups protect commas; a quoted value runs to its closing quote. Never
// empty: it always holds "inputType".
[[nodiscard]] QUILLARYAPP_EXPORT core::Ref<core::MutableDictionary>
dictionaryForEntryStringWithInputType(QStringView body, qsizetype inputType);

} // namespace quillary
