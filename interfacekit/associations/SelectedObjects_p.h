#pragma once

// What the list associations (table, container, outline) do alike with stored objects.
#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace keelstone {
class FBDisplayGroup;
}

namespace ui {
class Pasteboard;
}

namespace panelore::detail {

// Deletes the group's selection: with an editing context on its data source after the
// privilege check; without one, also from the objects' own editing context when
// editingContextEditable.
void deleteSelection(keelstone::FBDisplayGroup &group, bool editingContextEditable);
// The platform archiver's data of the array of the stored objects' IDs, in order; objects
// without an ID are left out.
[[nodiscard]] core::Ref<core::Data> archivedObjectIDs(const core::Ref<core::Array> &objects);
// Writes the archived IDs of the group's selection for "FBObjectIDPboardType"; nothing for
// another type or an empty selection.
void provideSelectedObjectIDs(keelstone::FBDisplayGroup &group, ui::Pasteboard *pasteboard,
                              const QString &type);

} // namespace panelore::detail
