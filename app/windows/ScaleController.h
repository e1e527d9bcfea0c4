#pragma once

#include "ModalPanelController.h"

#include <platform/ui/controls/PopUpButton.h>

#include <QStringList>

namespace core {
class String;
}

namespace quillary {

// The zoom chooser: a panel with a pop-up of the zoom titles, run modally. One instance for
// the process.
class QUILLARYAPP_EXPORT ScaleController : public ModalPanelController
{
    CORE_OBJECT(ScaleController)
public:
    ScaleController();
    ~ScaleController() override;
    static ScaleController *controller();
    // The interface file the prompt loads, "Scale".
    static QString &interfaceName();

    // Loads the interface file and fills the pop-up with the zoom titles.
    void init();
    // Selects the factor's title (the selection stays when it has none) and runs the panel:
    // the selected title when confirmed, nil when cancelled or without panel.
    core::Ref<core::String> runWithScaleFactor(double factor);

    [[nodiscard]] ui::PopUpButton *popup() const { return _popup.get(); }
    void setPopup(const core::Ref<ui::PopUpButton> &popup) { _popup = popup; }

private:
    core::Ref<ui::PopUpButton> _popup;
};

} // namespace quillary
