#pragma once

#include <interfacekit/PaneloreExport.h>

namespace panelore {

// The kit's question before a deletion: an alert titled with the localized "Warning",
// showing message 6 of project "Panelore", with the buttons localized "No" (the default)
// and "Yes". Answers whether the user pressed "Yes".
[[nodiscard]] PANELORE_EXPORT bool runDeletionAlert();

} // namespace panelore
