#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace core {
class Bundle;
}

namespace panelore {

// The library class. The application calls initialize_Panelore third at launch, after
// Keelstone's and Modelry's initialisers: it registers the kit's resources bundle (string
// table, images, the print script) under "Panelore" and makes the error manager's
// immediate messages alerts. Processes that never call it (the job tools, where nobody
// could answer an alert) keep the error manager's log.
class PANELORE_EXPORT Panelore : public core::Object
{
    CORE_OBJECT(Panelore)
public:
    static void initialize_Panelore();

    // The kit's bundle: the one registered under "Panelore", else the loaded library's own.
    [[nodiscard]] static core::Ref<core::Bundle> resourcesBundle();
    // The text of the key in the kit's string table; the key itself when it has none.
    [[nodiscard]] static QString localizedString(const QString &key);
    // The numbered message of project "Panelore" (the error manager's look-up).
    [[nodiscard]] static QString messageForErrorCode(int code);
};

} // namespace panelore
