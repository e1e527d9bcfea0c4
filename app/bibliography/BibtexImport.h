#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QtGlobal>

namespace keelstone {
class FBDisplayGroup;
}

namespace quillary {

// Adds one new entry per entry dictionary at the end of the group's list (its insert, which
// selects it) and sets the entry's values from the dictionary: only "inputType" and the
// entry's text values (the table's field names, "identifier", "keywords", "annote"); other
// keys from the file (relationships, keys, unknown fields) are passed over. Stops at the
// first insertion the group refuses (its message then went to the error manager), so values
// are only ever set on an entry just made. The entries stay unsaved. Answers how many were
// added.
QUILLARYAPP_EXPORT qsizetype addBibtexEntriesToDisplayGroup(
    const core::Ref<core::Array> &dictionaries, keelstone::FBDisplayGroup &displayGroup);

} // namespace quillary
