#pragma once

#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/TextField.h>

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>

namespace ui {
class ComboBox;
class Panel;
class TextField;
} // namespace ui

namespace panelore {

// The panel that creates a database ("-rlpriv") on a host and monitors it; a host typed
// that is not monitored yet becomes monitored. One per process, made on first use from the
// interface file "FBCreateDatabase".
class PANELORE_EXPORT FBCreateDatabaseController : public core::Object
{
    CORE_OBJECT(FBCreateDatabaseController)
public:
    FBCreateDatabaseController();
    ~FBCreateDatabaseController() override;

    static core::Ref<FBCreateDatabaseController> controller();

    // The flag (extended options) is accepted and changes nothing.
    void runModalAdvanced(bool advanced);
    void stopModal(const core::Id &sender);
    void abortModal(const core::Id &sender);

    // Outlets of the interface file.
    [[nodiscard]] ui::Panel *panel() const { return _panel.get(); }
    void setPanel(const core::Ref<ui::Panel> &panel) { _panel = panel; }
    [[nodiscard]] ui::TextField *databaseNameField() const { return _databaseNameField.get(); }
    void setDatabaseNameField(const core::Ref<ui::TextField> &field) { _databaseNameField = field; }
    [[nodiscard]] ui::ComboBox *hostComboBox() const { return _hostComboBox.get(); }
    void setHostComboBox(const core::Ref<ui::ComboBox> &box) { _hostComboBox = box; }

private:
    core::Ref<ui::Panel> _panel;
    core::Ref<ui::TextField> _databaseNameField;
    core::Ref<ui::ComboBox> _hostComboBox;
};

} // namespace panelore
