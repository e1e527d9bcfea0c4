#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace core {
class MutableArray;
}

namespace quillary {

struct QUILLARYAPP_EXPORT BibtexReading
{
    core::Ref<core::MutableArray> dictionaries; // entry dictionaries, never nil
    qsizetype ignoredCount = 0;                 // entries without a closed brace group
};

// A BibTeX file's text to its entry dictionaries: for each entry type in the table's order,
// every "@" and denotation (any case, no letter after it) in the order of the text, its
// body parsed by dictionaryForEntryStringWithInputType. So the dictionaries come grouped
// by type. Other "@" words (@string, @preamble, @comment) are passed over uncounted. Time
// grows with the text's length.
[[nodiscard]] QUILLARYAPP_EXPORT BibtexReading readBibtexEntries(const QString &text);

} // namespace quillary
