#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace core {
class Host;
}

namespace panelore {

// The host of the name; nil for a null name (a name that came from nowhere).
[[nodiscard]] PANELORE_EXPORT core::Ref<core::Host> hostWithBadName(const QString &name);

} // namespace panelore
